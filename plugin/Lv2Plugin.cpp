// SPDX-License-Identifier: GPL-3.0-or-later
#include "Lv2Plugin.h"

#include "Lv2StateText.h"
#include "SynthPluginProcessor.h"

#include <lv2/atom/forge.h>
#include <lv2/patch/patch.h>

#include <string>

namespace
{
    LV2_URID map (const LV2_URID_Map& map, const std::string& uri)
    {
        return map.map (map.handle, uri.c_str());
    }

    /** A value as the framework's client itself reports it, so that what the host
        holds last never depends on which of the two spoke last. The host parameter holds
        the exact value as closely as its 0..1 form can. */
    float valueOf (const juce::RangedAudioParameter& parameter) noexcept
    {
        return parameter.convertFrom0to1 (parameter.getValue());
    }

    std::string pluginUri (const char* suffix)
    {
        return std::string (JucePlugin_LV2URI) + ":" + suffix;
    }

    /** What the framework's client gets from the host's retrieve function: the state
        string only when it could have written it, an empty one otherwise. */
    struct GuardedRetrieval
    {
        LV2_State_Retrieve_Function retrieve;
        LV2_State_Handle handle;
        LV2_URID stateKey, stringType;

        static const void* call (LV2_State_Handle guardedHandle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
        {
            const auto& self = *static_cast<const GuardedRetrieval*> (guardedHandle);
            const void* data = self.retrieve (self.handle, key, size, type, flags);

            if (key != self.stateKey)
                return data;

            if (data != nullptr && *type == self.stringType && Lv2StateText::isWellFormed (static_cast<const char*> (data), *size))
                return data;

            static const char empty[] = "";
            *size = sizeof (empty);
            *type = self.stringType;
            return empty;
        }
    };
}

Lv2Plugin::Lv2Plugin (const LV2_Descriptor& frameworkIn, LV2_Handle frameworkInstance,
                      SynthPluginProcessor& processorIn, const LV2_URID_Map& uridMap)
    : framework (frameworkIn),
      inner (frameworkInstance),
      processor (processorIn),
      // The client numbers its audio ports first, inputs then outputs.
      controlInputPort ((uint32_t) (processorIn.getTotalNumInputChannels() + processorIn.getTotalNumOutputChannels())),
      controlOutputPort (controlInputPort + 1),
      urids { map (uridMap, LV2_ATOM__String), map (uridMap, LV2_ATOM__Float), map (uridMap, LV2_ATOM__URID),
              map (uridMap, LV2_ATOM__Object), map (uridMap, LV2_ATOM__Blank), map (uridMap, LV2_ATOM__Sequence),
              map (uridMap, LV2_PATCH__Get), map (uridMap, LV2_PATCH__Set), map (uridMap, LV2_PATCH__property),
              map (uridMap, LV2_PATCH__value), map (uridMap, pluginUri ("StateString")) }
{
    lv2_atom_forge_init (&forge, const_cast<LV2_URID_Map*> (&uridMap));

    if (framework.extension_data != nullptr)
        frameworkState = static_cast<const LV2_State_Interface*> (framework.extension_data (LV2_STATE__interface));

    for (int slot = 0; slot < HostParameters::count; ++slot)
        parameterUrids[(size_t) slot] = map (uridMap, pluginUri (HostParameters::nameOf (slot)));
}

Lv2Plugin::~Lv2Plugin()
{
    framework.cleanup (inner);
}

void Lv2Plugin::connect (uint32_t port, void* data)
{
    if (port == controlInputPort)
        controlInput = static_cast<const LV2_Atom_Sequence*> (data);
    else if (port == controlOutputPort)
        controlOutput = static_cast<LV2_Atom_Sequence*> (data);

    framework.connect_port (inner, port, data);
}

void Lv2Plugin::activate()
{
    if (framework.activate != nullptr)
        framework.activate (inner);
}

void Lv2Plugin::deactivate()
{
    if (framework.deactivate != nullptr)
        framework.deactivate (inner);
}

void Lv2Plugin::run (uint32_t numSamples)
{
    if (hostAskedForValues())
        valuesToAnnounce.store (true, std::memory_order_relaxed);

    // The host gives the output's room in its size; the client writes over it.
    const uint32_t outputCapacity = controlOutput != nullptr ? controlOutput->atom.size : 0;

    framework.run (inner, numSamples);

    // After the client's block: the values then are what this block played, a restore
    // or the host's changes in this block taken in.
    if (valuesToAnnounce.load (std::memory_order_acquire) && announceValues (outputCapacity))
        valuesToAnnounce.store (false, std::memory_order_release);
}

bool Lv2Plugin::hostAskedForValues() const noexcept
{
    if (controlInput == nullptr || controlInput->atom.type != urids.atomSequence)
        return false;

    // The events follow the sequence's header, each padded to 8 bytes.
    const auto* events = reinterpret_cast<const uint8_t*> (&controlInput->body) + sizeof (LV2_Atom_Sequence_Body);
    const auto* end = reinterpret_cast<const uint8_t*> (&controlInput->body) + controlInput->atom.size;

    for (auto* at = events; at + sizeof (LV2_Atom_Event) <= end;)
    {
        const auto& body = reinterpret_cast<const LV2_Atom_Event*> (at)->body;

        if ((body.type == urids.atomObject || body.type == urids.atomBlank) && body.size >= sizeof (LV2_Atom_Object_Body)
            && reinterpret_cast<const LV2_Atom_Object*> (&body)->body.otype == urids.patchGet)
            return true;

        at += sizeof (LV2_Atom_Event) + lv2_atom_pad_size (body.size);
    }

    return false;
}

bool Lv2Plugin::announceValues (uint32_t outputCapacity) noexcept
{
    if (controlOutput == nullptr || controlOutput->atom.type != urids.atomSequence)
        return false;

    // After what the client wrote, at the block's first frame as its own messages are.
    const uint32_t used = sizeof (LV2_Atom) + lv2_atom_pad_size (controlOutput->atom.size);

    if (outputCapacity < used + announcementBytes)
        return false;

    lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (controlOutput) + used, outputCapacity - used);

    auto& parameters = processor.getHostParameters();

    for (int slot = 0; slot < HostParameters::count; ++slot)
    {
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &frame, 0, urids.patchSet);
        lv2_atom_forge_key (&forge, urids.patchProperty);
        lv2_atom_forge_urid (&forge, parameterUrids[(size_t) slot]);
        lv2_atom_forge_key (&forge, urids.patchValue);
        lv2_atom_forge_float (&forge, valueOf (parameters.parameter (slot)));
        lv2_atom_forge_pop (&forge, &frame);
    }

    controlOutput->atom.size = used - (uint32_t) sizeof (LV2_Atom) + forge.offset;
    return true;
}

LV2_State_Status Lv2Plugin::save (LV2_State_Store_Function store, LV2_State_Handle handle,
                                  uint32_t flags, const LV2_Feature* const* features)
{
    return frameworkState != nullptr ? frameworkState->save (inner, store, handle, flags, features)
                                     : LV2_STATE_ERR_UNKNOWN;
}

LV2_State_Status Lv2Plugin::restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                                     uint32_t flags, const LV2_Feature* const* features)
{
    if (frameworkState == nullptr || retrieve == nullptr)
        return LV2_STATE_ERR_UNKNOWN;

    GuardedRetrieval guarded { retrieve, handle, urids.stateString, urids.atomString };
    const auto status = frameworkState->restore (inner, GuardedRetrieval::call, &guarded, flags, features);
    valuesToAnnounce.store (true, std::memory_order_release);
    return status;
}
