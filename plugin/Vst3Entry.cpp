// SPDX-License-Identifier: GPL-3.0-or-later
// The VST3 bundle's entry point: the framework's VST3 client, compiled with its
// GetPluginFactory renamed (see CMakeLists.txt), behind a factory of ours that hands
// the host the client's classes, its audio component inside a thin wrapper. The wrapper
// passes every call on, and gives the client's state reader only a state it could have
// written (see Vst3StateBytes.h): a hostile trailer made it read outside the host's
// bytes. Nothing of the framework's sources is changed.

#include "Vst3StateBytes.h"

#include <juce_core/juce_core.h>

// Defined only around this include, so no later header sees the macro.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>
#undef JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY

#include <atomic>
#include <cstring>

using namespace Steinberg;

// The client's factory function under its changed name, declared extern "C" so it links to the
// unmangled symbol.
extern "C" IPluginFactory* PLUGIN_API juceGetPluginFactory();

namespace
{
    // Compares two interface ids; the order of the arguments does not matter.
    bool isInterface (const TUID asked, const TUID iid) { return FUnknownPrivate::iidEqual (asked, iid); }

    /** Reads everything a host's stream holds, up to the guard's limit and one byte
        more (so that a longer one is known to be too long). */
    juce::MemoryBlock readAll (IBStream& stream)
    {
        juce::MemoryOutputStream out;
        // The host may hand over a stream that is not at its start. The seek's result is not
        // checked, so a stream that cannot seek is read from wherever it stands.
        stream.seek (0, IBStream::kIBSeekSet, nullptr);
        char buffer[65536];

        // The loop stops once more than maxBytes is held. A stream of exactly maxBytes is read
        // whole, and its next read ends the loop. One byte more brings in a further chunk, and
        // guard then refuses the oversize block.
        while (out.getDataSize() <= Vst3StateBytes::maxBytes)
        {
            int32 read = 0;

            // A failed or empty read ends the loop; bytes already read are kept.
            if (stream.read (buffer, (int32) sizeof (buffer), &read) != kResultOk || read <= 0)
                break;

            out.write (buffer, (size_t) read);
        }

        return out.getMemoryBlock();
    }

    /** The client's audio component, its state guarded. */
    class GuardedComponent : public Vst::IComponent
    {
    public:
        // Takes over the reference that createInstance obtained; the destructor gives it back.
        explicit GuardedComponent (Vst::IComponent* innerComponent) : inner (innerComponent) {}
        virtual ~GuardedComponent() { inner->release(); }

        tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
        {
            // These three ids are answered by the wrapper, so the host's setState on the component
            // passes through the guard.
            if (isInterface (iid, FUnknown::iid) || isInterface (iid, IPluginBase::iid) || isInterface (iid, Vst::IComponent::iid))
            {
                addRef();
                *obj = static_cast<Vst::IComponent*> (this);
                return kResultOk;
            }

            // The client's other interfaces (audio processor, connection point, ...).
            return inner->queryInterface (iid, obj);
        }

        // Atomic, since a host may add and drop references from different threads.
        uint32 PLUGIN_API addRef() override { return ++references; }

        uint32 PLUGIN_API release() override
        {
            const auto left = --references;

            // left is a local copy, so it is still valid after delete.
            if (left == 0)
                delete this;

            return left;
        }

        tresult PLUGIN_API initialize (FUnknown* context) override { return inner->initialize (context); }
        tresult PLUGIN_API terminate() override { return inner->terminate(); }
        tresult PLUGIN_API getControllerClassId (TUID classId) override { return inner->getControllerClassId (classId); }
        tresult PLUGIN_API setIoMode (Vst::IoMode mode) override { return inner->setIoMode (mode); }
        int32 PLUGIN_API getBusCount (Vst::MediaType type, Vst::BusDirection dir) override { return inner->getBusCount (type, dir); }

        tresult PLUGIN_API getBusInfo (Vst::MediaType type, Vst::BusDirection dir, int32 index, Vst::BusInfo& bus) override
        {
            return inner->getBusInfo (type, dir, index, bus);
        }

        tresult PLUGIN_API getRoutingInfo (Vst::RoutingInfo& in, Vst::RoutingInfo& out) override { return inner->getRoutingInfo (in, out); }

        tresult PLUGIN_API activateBus (Vst::MediaType type, Vst::BusDirection dir, int32 index, TBool state) override
        {
            return inner->activateBus (type, dir, index, state);
        }

        tresult PLUGIN_API setActive (TBool state) override { return inner->setActive (state); }
        tresult PLUGIN_API getState (IBStream* state) override { return inner->getState (state); }

        // A null stream is refused before anything is read.
        tresult PLUGIN_API setState (IBStream* state) override
        {
            if (state == nullptr)
                return kInvalidArgument;

            const auto received = readAll (*state);
            auto guarded = Vst3StateBytes::guard (received.getData(), received.getSize());
            // guarded lives until inner->setState returns, which is as long as the stream over its
            // bytes is used.
            MemoryStream stream (guarded.getData(), (TSize) guarded.getSize());
            return inner->setState (&stream);
        }

    private:
        Vst::IComponent* const inner;
        std::atomic<uint32> references { 1 };
    };

    /** The client's factory, its audio component handed out inside a GuardedComponent. */
    class GuardedFactory : public IPluginFactory3
    {
    public:
        explicit GuardedFactory (IPluginFactory* innerFactory) : inner (innerFactory)
        {
            void* three = nullptr;
            // inner3 is set only when the client's factory offers IPluginFactory3.
            if (inner->queryInterface (IPluginFactory3::iid, &three) == kResultOk)
                inner3 = static_cast<IPluginFactory3*> (three);
        }

        tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
        {
            // IPluginFactory2 and 3 are offered only when inner3 exists, because getClassInfo2,
            // getClassInfoUnicode and setHostContext call it without a check.
            if (isInterface (iid, FUnknown::iid) || isInterface (iid, IPluginFactory::iid)
                || (inner3 != nullptr && (isInterface (iid, IPluginFactory2::iid) || isInterface (iid, IPluginFactory3::iid))))
            {
                *obj = static_cast<IPluginFactory3*> (this);
                return kResultOk;
            }

            *obj = nullptr;
            return kNoInterface;
        }

        // One factory for the library's life, as the client's own.
        uint32 PLUGIN_API addRef() override { return 1; }
        uint32 PLUGIN_API release() override { return 1; }

        tresult PLUGIN_API getFactoryInfo (PFactoryInfo* info) override { return inner->getFactoryInfo (info); }
        int32 PLUGIN_API countClasses() override { return inner->countClasses(); }
        tresult PLUGIN_API getClassInfo (int32 index, PClassInfo* info) override { return inner->getClassInfo (index, info); }
        tresult PLUGIN_API getClassInfo2 (int32 index, PClassInfo2* info) override { return inner3->getClassInfo2 (index, info); }
        tresult PLUGIN_API getClassInfoUnicode (int32 index, PClassInfoW* info) override { return inner3->getClassInfoUnicode (index, info); }
        tresult PLUGIN_API setHostContext (FUnknown* context) override { return inner3->setHostContext (context); }

        tresult PLUGIN_API createInstance (FIDString cid, FIDString iid, void** obj) override
        {
            // Only the audio class asked for as one of the wrapper's own three interfaces is
            // wrapped. Other classes, and other interfaces of the audio class, come straight from
            // the client.
            const bool asksForComponent = isInterface (iid, FUnknown::iid) || isInterface (iid, IPluginBase::iid)
                                       || isInterface (iid, Vst::IComponent::iid);

            if (! isAudioComponent (cid) || ! asksForComponent)
                return inner->createInstance (cid, iid, obj);

            void* component = nullptr;
            // IComponent is always the interface asked of the client, whichever of the three the
            // host named, so the pointer can be wrapped.
            const auto result = inner->createInstance (cid, Vst::IComponent::iid, &component);

            if (result != kResultOk || component == nullptr)
                return result;

            auto* guarded = new GuardedComponent (static_cast<Vst::IComponent*> (component));
            const auto asked = guarded->queryInterface (iid, obj);
            // The wrapper starts at one reference and queryInterface adds the host's. This release
            // drops the first, so the host holds the only one. queryInterface succeeds here, since
            // asksForComponent matched one of its own ids.
            guarded->release();
            return asked;
        }

    private:
        // Finds the class by cid among the client's classes and counts it only when its category
        // is kVstAudioEffectClass. An unknown cid gives false and is passed to the client as it
        // stands.
        bool isAudioComponent (FIDString cid)
        {
            for (int32 i = 0; i < inner->countClasses(); ++i)
            {
                PClassInfo info {};

                if (inner->getClassInfo (i, &info) == kResultOk && FUnknownPrivate::iidEqual (info.cid, cid))
                    return std::strcmp (info.category, kVstAudioEffectClass) == 0;
            }

            return false;
        }

        IPluginFactory* const inner;
        IPluginFactory3* inner3 = nullptr;
    };
}

// The symbol hosts look up. It returns null when the client has no factory.
extern "C" SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory()
{
    auto* inner = juceGetPluginFactory();

    if (inner == nullptr)
        return nullptr;

    // Built on the first call that finds a factory; later calls return the same wrapper.
    // Initialising a function-local static is thread-safe in C++11.
    static GuardedFactory factory (inner);
    return &factory;
}
