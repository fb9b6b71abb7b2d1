#include "ArpeggiatorButton.h"

// Stand-in until the panel's buttons land.
ArpeggiatorButton::ArpeggiatorButton() = default;

ArpeggiatorButton::~ArpeggiatorButton() = default;

void ArpeggiatorButton::setState (bool active) { state = active; }

void ArpeggiatorButton::flash() {}

void ArpeggiatorButton::timerCallback() {}
