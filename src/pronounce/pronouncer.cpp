#include "pronouncer.h"

namespace orvi {

Pronouncer::Pronouncer(QObject *parent) : QObject(parent) {}

Pronouncer &Pronouncer::instance() {
    static Pronouncer *pronouncer = new Pronouncer;
    return *pronouncer;
}

QCoro::Task<> Pronouncer::speak(QString text) {
    (void)text;
    co_return;
}

} // namespace orvi
