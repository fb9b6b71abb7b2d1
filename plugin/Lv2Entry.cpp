// SPDX-License-Identifier: GPL-3.0-or-later
// The LV2 bundle's entry points: the framework's LV2 client, compiled with its two entry
// points renamed (see CMakeLists.txt), wrapped by ours. Every call goes on to the client;
// an instance is an Lv2Plugin around the client's, which mends what a host meets there
// (see Lv2Plugin.h), and the description the client writes at build time is mended
// after it (see Lv2Turtle.h). Nothing of the framework's sources is changed.

#include "Lv2Plugin.h"
#include "Lv2Turtle.h"
#include "SynthPluginProcessor.h"

#include <lv2/instance-access/instance-access.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cstdio>
#include <cstring>
#include <vector>

extern "C"
{
    const LV2_Descriptor* juce_lv2_descriptor (uint32_t index);
    const LV2UI_Descriptor* juce_lv2ui_descriptor (uint32_t index);
}

namespace
{
    // The framework's own address for writing the bundle's description at build time.
    constexpr const char* turtleRecallUri = "https://lv2-extensions.juce.com/turtle_recall";

    struct TurtleRecall
    {
        int (*doRecall) (const char* libraryPath);
    };

    const LV2_Descriptor& framework() { return *juce_lv2_descriptor (0); }

    Lv2Plugin& pluginOf (LV2_Handle handle) { return *static_cast<Lv2Plugin*> (handle); }

    const void* findFeature (const LV2_Feature* const* features, const char* uri)
    {
        for (auto* const* feature = features; feature != nullptr && *feature != nullptr; ++feature)
            if (std::strcmp ((*feature)->URI, uri) == 0)
                return (*feature)->data;

        return nullptr;
    }

    LV2_Handle instantiate (const LV2_Descriptor*, double rate, const char* bundle, const LV2_Feature* const* features)
    {
        const auto* map = static_cast<const LV2_URID_Map*> (findFeature (features, LV2_URID__map));
        auto* inner = framework().instantiate (&framework(), rate, bundle, features);

        if (inner == nullptr)
            return nullptr;

        // The client made the processor on this thread, just now.
        auto* processor = SynthPluginProcessor::lastConstructedOnThisThread();

        if (processor == nullptr || map == nullptr)
        {
            framework().cleanup (inner);
            return nullptr;
        }

        return new Lv2Plugin (framework(), inner, *processor, *map);
    }

    int recallAndMend (const char* libraryPath)
    {
        const auto* recall = static_cast<const TurtleRecall*> (framework().extension_data (turtleRecallUri));

        if (recall == nullptr || recall->doRecall (libraryPath) != 0)
            return 1;

        const auto path = juce::String::fromUTF8 (libraryPath);
        const auto library = juce::File::isAbsolutePath (path) ? juce::File (path)
                                                              : juce::File::getCurrentWorkingDirectory().getChildFile (path);
        const auto mended = Lv2Turtle::mendBundle (library);

        if (mended.failed())
            std::fprintf (stderr, "%s\n", mended.getErrorMessage().toRawUTF8());

        return mended.wasOk() ? 0 : 1;
    }

    const void* extensionData (const char* uri)
    {
        static const LV2_State_Interface state {
            [] (LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t flags, const LV2_Feature* const* features)
            { return pluginOf (h).save (store, handle, flags, features); },
            [] (LV2_Handle h, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, uint32_t flags, const LV2_Feature* const* features)
            { return pluginOf (h).restore (retrieve, handle, flags, features); }
        };
        static const TurtleRecall recall { recallAndMend };

        if (std::strcmp (uri, LV2_STATE__interface) == 0)
            return &state;

        if (std::strcmp (uri, turtleRecallUri) == 0)
            return &recall;

        return framework().extension_data (uri);
    }

    /** The client's editor reaches its processor through the host's instance access,
        which holds our instance: it is given the client's. */
    LV2UI_Handle instantiateUi (const LV2UI_Descriptor* descriptor, const char* pluginUri, const char* bundle,
                                LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                                const LV2_Feature* const* features)
    {
        std::vector<LV2_Feature> copies;
        for (auto* const* feature = features; feature != nullptr && *feature != nullptr; ++feature)
            copies.push_back (**feature);

        for (auto& feature : copies)
            if (std::strcmp (feature.URI, LV2_INSTANCE_ACCESS_URI) == 0 && feature.data != nullptr)
                feature.data = pluginOf (feature.data).frameworkInstance();

        std::vector<const LV2_Feature*> pointers;
        for (auto& feature : copies)
            pointers.push_back (&feature);
        pointers.push_back (nullptr);

        const auto* inner = juce_lv2ui_descriptor (0);
        juce::ignoreUnused (descriptor);
        return inner->instantiate (inner, pluginUri, bundle, write, controller, widget, pointers.data());
    }
}

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    if (index != 0 || juce_lv2_descriptor (0) == nullptr)
        return nullptr;

    static const LV2_Descriptor descriptor {
        framework().URI,
        instantiate,
        [] (LV2_Handle h, uint32_t port, void* data) { pluginOf (h).connect (port, data); },
        [] (LV2_Handle h) { pluginOf (h).activate(); },
        [] (LV2_Handle h, uint32_t numSamples) { pluginOf (h).run (numSamples); },
        [] (LV2_Handle h) { pluginOf (h).deactivate(); },
        [] (LV2_Handle h) { delete &pluginOf (h); },
        extensionData
    };

    return &descriptor;
}

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    const auto* inner = juce_lv2ui_descriptor (index);

    if (inner == nullptr)
        return nullptr;

    static const LV2UI_Descriptor descriptor = [inner]
    {
        auto copy = *inner;
        copy.instantiate = instantiateUi;
        return copy;
    }();

    return &descriptor;
}
