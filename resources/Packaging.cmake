# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package, made by CPack from the install rules (scripts/package.sh builds it
# with Debian's build flags and checks it with lintian). It holds everything a plain
# install does; the "plugins" component, the user's own plug-in folders, is never in it.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "kav-radudireri")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "The KAV_Radudireri developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "polyphonic software synthesizer with an arpeggiator")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE "${CMAKE_SOURCE_DIR}/LICENSE")

set(KAV_PACKAGE_MAINTAINER "KAV_Radudireri maintainers <maintainers@kav-radudireri.example>"
    CACHE STRING "The Debian package's maintainer, name and address")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KAV_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_SECTION "sound")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# CPack puts the summary above this as the synopsis line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "KAV_Radudireri is a stand-alone software synthesizer for the Linux desktop:
three oscillator strips (sine, square, saw or noise), amplitude and filter
envelopes, low-, high- and band-pass filters, an eight-step arpeggiator and
sixteen presets. It plays MIDI from ALSA and JACK inputs and from the computer
keyboard, through ALSA or JACK.
.
The package also holds the same synth as LV2 and VST3 instrument plug-ins,
and kav_render, which plays a MIDI file into a WAV file without a sound card.")
# What the programs link against, worked out by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the framework opens itself as it starts, which dpkg-shlibdeps cannot see: the X11
# client libraries, and fonts (it reads fontconfig's folders; fontconfig-config brings a
# font), without which the panel has no text.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libx11-6, libxext6, libxcursor1, libxinerama1, libxrender1, libxrandr2, fontconfig-config")
# A JACK server is optional: without one the program plays through ALSA.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "jackd2")

include(CPack)
