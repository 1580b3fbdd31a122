#pragma once

// SAPI 5 speech recognition, free of Qt.
namespace orvi::speechwin {}
