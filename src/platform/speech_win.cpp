#include "speech_win.h"
