// The settings tab's readers: the settings answer (the stored settings, the engine pills, the
// engine and the own key's provider), the key line, the profile's fields and the linked devices.
// Input: one JSON value, read as the settings answer, a profile and a list of devices.
#include "fuzz_support.h"

#include "api_exception.h"
#include "settings_json.h"

#include <QVariantMap>

using namespace orvi;
using namespace orvi::settings;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const auto value = fuzz::parseJson(data, size);
    if (!value) return 0;
    try {
        const SettingsRecord record = readSettings(*value);
        FUZZ_CHECK(record.settings.is_null() || record.settings.is_object());
        const Json engines = valueAt(*value, "engines");
        FUZZ_CHECK(record.enginePills.size() == qsizetype(engines.is_array() ? engines.size() : 0));
        FUZZ_CHECK(!record.byoProvider || !record.byoProvider->isEmpty());
        keyInUse(record.settings);
    } catch (const ShapeError &) {
        // A wrong-shaped answer is a failed load, which the screen shows.
    }
    for (const char *key : {"fullName", "age", "phone", "parentName", "parentPhone"})
        textAt(*value, key);
    for (const Json &devices : {*value, valueAt(*value, "devices")}) {
        const QVariantList rows = deviceRows(devices);
        FUZZ_CHECK(rows.size() == qsizetype(devices.size())); // one row per device
        qsizetype i = 0;
        for (const Json &device : devices) {
            const QVariantMap row = rows[i++].toMap();
            // A device without a name is labelled by its id.
            if (valueAt(device, "name").is_null())
                FUZZ_CHECK(row.value(QStringLiteral("label")) == row.value(QStringLiteral("deviceId")));
        }
    }
    return 0;
}
