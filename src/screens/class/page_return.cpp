/*
 * Hands the page's result to its opener once, then deletes itself.
 */
#include "page_return.h"

namespace orvi {

void PageReturn::finish() {
    if (m_finished) return;
    m_finished = true;
    emit closed(m_result);
    deleteLater();
}

} // namespace orvi
