/*
 * Turns a caught failure into a Vietnamese message for the learner. Only ApiException is
 * recognised: first by its error code, then by its HTTP status. Anything else yields the caller's
 * fallback, and the exception_ptr form rethrows to reach the same path.
 */
#include "api_msg.h"

#include "api_exception.h"

namespace orvi {

QString apiMsg(const std::exception &error, const QString &fallback) {
    // dynamic_cast on the reference's address gives null for TransportError, ShapeError and every
    // other type, so all of them take the fallback.
    const auto *e = dynamic_cast<const ApiException *>(&error);
    if (!e) return fallback;
    // Error codes first: a time-out always reads as a time-out.
    if (e->error() == u"timeout") return QStringLiteral("Máy chủ phản hồi chậm — kiểm tra mạng rồi thử lại.");
    if (e->error() == u"bad_response")
        return QStringLiteral("Máy chủ trả về dữ liệu không hợp lệ. Thử lại sau ít phút.");
    // Statuses not listed, e.g. 404 or 500, return the fallback, so the caller's own wording is
    // kept for them.
    switch (e->status()) {
    case 401:
        return QStringLiteral("Phiên đăng nhập đã hết hạn — đăng nhập lại.");
    case 413:
        return QStringLiteral("Dữ liệu gửi lên quá lớn — chọn vùng nhỏ hơn hoặc thu âm ngắn lại.");
    case 502:
        return QStringLiteral("Dịch vụ AI đang gián đoạn. Bạn không bị trừ lượt — thử lại sau.");
    case 503:
        return QStringLiteral("Máy chủ đang bảo trì tính năng này. Thử lại sau.");
    case 507:
        return QStringLiteral("Máy chủ hết chỗ lưu — thử lại sau.");
    default:
        return fallback;
    }
}

QString apiMsg(const std::exception_ptr &error, const QString &fallback) {
    try {
        // A null pointer skips the rethrow and falls through to the fallback. An exception not
        // derived from std::exception is swallowed by the catch-all and also gets the fallback.
        if (error) std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return apiMsg(e, fallback);
    } catch (...) {
    }
    return fallback;
}

} // namespace orvi
