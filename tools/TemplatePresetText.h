#pragma once

/** The template preset, compiled in: its property names and their order give every
    stored parameter its id. */
extern const char* const templatePresetText;
