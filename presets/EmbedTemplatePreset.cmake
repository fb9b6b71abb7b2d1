# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the template preset into a C++ source file as one string constant.
file(READ "${INPUT}" text)
string(FIND "${text}" ")kav_xml\"" clash)
if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${INPUT} contains the raw string delimiter")
endif()
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${INPUT} by EmbedTemplatePreset.cmake; do not edit.
#include \"presets/TemplatePresetText.h\"

const char* const templatePresetText = R\"kav_xml(${text})kav_xml\";
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
