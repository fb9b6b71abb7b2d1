// SPDX-License-Identifier: GPL-3.0-or-later
#include "PresetXmlReader.h"

// The entity-growth limits are declared only for builds with DTD support, which
// Debian's expat has.
#define XML_DTD 1
#include <expat.h>

#include <climits>
#include <memory>
#include <vector>

namespace
{
    // Entity references may grow a document at most a hundredfold, and are not checked
    // at all below this many bytes of output, which a preset never comes near.
    constexpr float maxEntityAmplification = 100.0f;
    constexpr unsigned long long entityCheckThresholdBytes = 1024 * 1024;

    struct ParserDeleter
    {
        void operator() (XML_ParserStruct* parser) const { XML_ParserFree (parser); }
    };

    /** Builds the tree from expat's element events. */
    class TreeBuilder
    {
    public:
        explicit TreeBuilder (XML_Parser p) : parser (p)
        {
            XML_SetUserData (parser, this);
            XML_SetElementHandler (parser, startElement, endElement);
        }

        juce::ValueTree root;
        juce::String problem;   ///< set when the builder, not expat, stopped the parse

    private:
        static void XMLCALL startElement (void* self, const XML_Char* name, const XML_Char** attributes)
        {
            static_cast<TreeBuilder*> (self)->openElement (name, attributes);
        }

        static void XMLCALL endElement (void* self, const XML_Char*)
        {
            static_cast<TreeBuilder*> (self)->closeElement();
        }

        void openElement (const XML_Char* name, const XML_Char** attributes)
        {
            if (problem.isNotEmpty())
                return;   // expat may still report an event after being stopped

            if ((int) openElements.size() >= PresetXmlReader::maxDepth)
            {
                problem = "elements nested deeper than " + juce::String (PresetXmlReader::maxDepth) + " levels";
                XML_StopParser (parser, XML_FALSE);
                return;
            }

            juce::ValueTree node { juce::Identifier (juce::String::fromUTF8 (name)) };

            // Names and values come in pairs; expat has already refused repeated names.
            for (auto** attribute = attributes; attribute[0] != nullptr; attribute += 2)
                node.setProperty (juce::String::fromUTF8 (attribute[0]), juce::String::fromUTF8 (attribute[1]), nullptr);

            if (openElements.empty())
                root = node;
            else
                openElements.back().appendChild (node, nullptr);

            openElements.push_back (node);
        }

        void closeElement()
        {
            if (! openElements.empty())
                openElements.pop_back();
        }

        XML_Parser parser;
        std::vector<juce::ValueTree> openElements;
    };

    juce::String describeExpatError (XML_Parser parser)
    {
        return juce::String ("bad XML: ") + XML_ErrorString (XML_GetErrorCode (parser))
             + " at line " + juce::String ((juce::int64) XML_GetCurrentLineNumber (parser));
    }
}

juce::Result PresetXmlReader::parse (const void* data, size_t numBytes, juce::ValueTree& tree)
{
    tree = {};

    if (numBytes > maxDocumentBytes)
        return juce::Result::fail ("larger than " + juce::String ((int) (maxDocumentBytes / 1024)) + " KiB, too large for a preset");

    std::unique_ptr<XML_ParserStruct, ParserDeleter> parser (XML_ParserCreate (nullptr));

    if (parser == nullptr)
        return juce::Result::fail ("out of memory");

    XML_SetBillionLaughsAttackProtectionMaximumAmplification (parser.get(), maxEntityAmplification);
    XML_SetBillionLaughsAttackProtectionActivationThreshold (parser.get(), entityCheckThresholdBytes);

    TreeBuilder builder (parser.get());
    const auto status = XML_Parse (parser.get(), static_cast<const char*> (data), (int) numBytes, XML_TRUE);

    if (builder.problem.isNotEmpty())
        return juce::Result::fail (builder.problem);

    if (status != XML_STATUS_OK)
        return juce::Result::fail (describeExpatError (parser.get()));

    tree = builder.root;
    return juce::Result::ok();
}
