// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

/** The preset template (resources/resourcesFolder/zeroPreset.xml), compiled in by
    EmbedTemplatePreset.cmake: read through PresetReader::builtInTemplate(). */
extern const char* const templatePresetText;
