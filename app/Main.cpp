#include "KAV_RadudireriApplication.h"

START_JUCE_APPLICATION (KAV_RadudireriApplication)
