// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "HostParameters.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <atomic>
#include <cstdint>

class SynthPluginProcessor;

/** One LV2 instance of the plug-in, around the framework's own (its LV2 client, which
    this leaves as it is and calls for everything). It mends what a host meets there:

    - Values. The client tells the host of a parameter only when the processor changes
      it, by a patch:Set on its control output, and never answers a host's patch:Get.
      A host that starts its parameters at 0 (jalv) so shows 0 for every value nobody
      changed. Here every value is announced, as a patch:Set of the host parameter's
      value, after instantiation, after every state restore and whenever the host asks
      with a patch:Get. (Ardour 7.3 takes these in, but its controls of properties show
      only what was set through them.)
    - State. The client hands the host's state string to the framework's decoder, which
      trusts the length written in front of it: "-5." threw std::bad_alloc out of the
      host's restore. A state string that is not one the client could have written, of
      another type, or missing, reaches the client as an empty string, which gives the
      default sound.

    Threads: run() on the host's audio thread (allocates nothing, takes no lock);
    everything else as the host calls it. */
class Lv2Plugin
{
public:
    /** Takes over `frameworkInstance`, made by `framework`, whose processor is `processor`. */
    Lv2Plugin (const LV2_Descriptor& framework, LV2_Handle frameworkInstance,
               SynthPluginProcessor& processor, const LV2_URID_Map& map);
    ~Lv2Plugin();

    /** The framework's own instance: what its editor's instance access must see. */
    LV2_Handle frameworkInstance() const noexcept { return inner; }

    void connect (uint32_t port, void* data);
    void activate();
    void run (uint32_t numSamples);
    void deactivate();

    LV2_State_Status save (LV2_State_Store_Function store, LV2_State_Handle handle,
                           uint32_t flags, const LV2_Feature* const* features);
    LV2_State_Status restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                              uint32_t flags, const LV2_Feature* const* features);

    /** Bytes one announcement of every value takes on the control output. */
    static constexpr uint32_t announcementBytes = HostParameters::count * 72;

private:
    bool hostAskedForValues() const noexcept;
    bool announceValues (uint32_t outputCapacity) noexcept;

    const LV2_Descriptor& framework;
    const LV2_Handle inner;
    SynthPluginProcessor& processor;
    const LV2_State_Interface* frameworkState = nullptr;

    // The client's ports after the audio ones: its control input, then its output.
    const uint32_t controlInputPort, controlOutputPort;
    const LV2_Atom_Sequence* controlInput = nullptr;
    LV2_Atom_Sequence* controlOutput = nullptr;

    std::atomic<bool> valuesToAnnounce { true };
    LV2_Atom_Forge forge {};   // audio thread

    struct Urids
    {
        LV2_URID atomString, atomFloat, atomUrid, atomObject, atomBlank, atomSequence,
                 patchGet, patchSet, patchProperty, patchValue, stateString;
    };

    const Urids urids;
    std::array<LV2_URID, HostParameters::count> parameterUrids {};
};
