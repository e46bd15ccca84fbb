// The main module: the ten EMS entry points and the DLL's load and unload.
#include "platform/ModuleInfo_win.h"
#include "plugin/ModuleStartup.h"
#include "plugin/PluginInit_win.h"
#include "plugin/Translator.h"
#include "plugin/Translator_win.h"
#include "plugin/ems_win.h"
#include "settings/PluginDef.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <type_traits>

using vorn::TMessageFileRec;
using vorn::TPluginInfoRec;
using vorn::TTranslatorRec;

namespace {

using TResult = vorn::TEmsResult;
using TValue = vorn::TEmsValue;

// Result codes shared by the entry points. ems_can_translate answers kTakes or kDeclines,
// ems_translate_file answers kNotSaved when the user leaves the interactive window without saving,
// and kFailure also stands for any exception that Guarded caught.
constexpr TResult kDone = 0;
constexpr TResult kFailure = 1;
constexpr TResult kDeclines = 2;
constexpr TResult kUnknownTranslator = 3;
constexpr TResult kTakes = 10;
constexpr TResult kNotSaved = 12;

constexpr std::int16_t kEmsInterfaceVersion = 4;
constexpr std::int32_t kPluginId = 1258;
constexpr std::int32_t kTranslatorCount = 4;
constexpr std::int32_t kTranslatorKind = 16;
constexpr std::int32_t kRequestKind = 4; // the only request that translators 1, 3 and 4 take

// Bit sets for TTranslatorRec::Flags. With kFlagOnByDefault the header corrector's value becomes
// 0x1E10 | 0x4000 = 0x5E10.
constexpr std::int32_t kFlagsPlain = 32772;          // 0x8004
constexpr std::int32_t kFlagsHeaderCorrector = 7696; // 0x1E10
constexpr std::int32_t kFlagOnByDefault = 0x4000;    // header corrector on for new mail

struct TTranslatorDef {
    const char* Name;
    const char* Icon;
};

// Indexed by translator id minus one, so id 2 finds the header corrector at index 1. The switches
// on Id below rely on the same order: moving a row would give a translator another one's name and
// icon. Icon is the name of an icon resource in this module.
constexpr TTranslatorDef kTranslators[kTranslatorCount] = {
    {"Vorn Translator", "INTERACTIVE"},
    {"Vorn Header corrector", "SMALLICON"},
    {"Vorn-R to Windows-1251", "Vorn"},
    {"Windows-1251 to Vorn-R", "WIN"},
};

// Must hold before kTranslators is indexed, as the id comes from the host's record.
bool IsTranslatorId(std::int32_t id) {
    return id >= 1 && id <= kTranslatorCount;
}

// Loads from the plug-in's own module, not from the host's executable. LR_SHARED leaves the handle
// to the system, so nobody may destroy it; a missing resource raises and so ends as kFailure.
HICON LoadResourceIcon(const char* name) {
    auto icon = static_cast<HICON>(
        LoadImageA(vorn::platform::OwnModule(), name, IMAGE_ICON, 0, 0, LR_SHARED));
    if (!icon)
        throw std::runtime_error(std::string("Cannot load icon ") + name);
    return icon;
}

// The result points into the host's record; ems_translate_file copies it into a std::string before
// any work starts.
const char* PathOf(const TMessageFileRec* file) {
    if (!file || !file->FileName)
        throw std::invalid_argument("No message file");
    return file->FileName;
}

// Runs an entry point's body; whatever it raises becomes the failure code.
template <typename TBody> TResult Guarded(TBody body) {
    // The host calls through a plain stdcall interface, so no C++ exception may leave an entry
    // point. The body's return type must come out as TResult on every path, which the typed
    // constants above ensure.
    try {
        return body();
    } catch (...) {
        return kFailure;
    }
}

} // namespace

extern "C" {

TResult __stdcall ems_plugin_version(std::int16_t* version) {
    if (!version)
        return kFailure;
    *version = kEmsInterfaceVersion;
    return kDone;
}

TResult __stdcall ems_plugin_init(TValue, TValue, TValue, TPluginInfoRec* info) {
    return Guarded([&] {
        vorn::PluginStartup();
        if (!info)
            return kFailure;
        // Everything that can fail comes before the blocks handed to the host.
        const HICON icon = LoadResourceIcon("MAINICON");
        // Raises before it touches the record, so the id and the count below are written only once
        // both blocks are in place.
        vorn::StorePluginInfo(*info, "Vorn Plug-in", icon);
        info->PluginId = kPluginId;
        info->TranslatorCount = kTranslatorCount;
        return kDone;
    });
}

// The host fills in Id, and the rest is answered from it. A null record counts as done. An unknown
// id still receives Kind and an icon holder with a null handle, which the host frees like any
// other block.
TResult __stdcall ems_translator_info(TValue, TTranslatorRec* translator) {
    return Guarded([&] {
        if (!translator)
            return kDone;
        translator->Kind = kTranslatorKind;
        const std::int32_t id = translator->Id;
        if (!IsTranslatorId(id)) {
            translator->Icon = vorn::NewIconHolder(nullptr);
            return kUnknownTranslator;
        }
        // Everything that can fail comes before the blocks handed to the host.
        const TTranslatorDef& def = kTranslators[id - 1];
        const HICON icon = LoadResourceIcon(def.Icon);
        std::int32_t flags = kFlagsPlain;
        // Only the header corrector's flags depend on the settings. Before ems_plugin_init this id
        // therefore fails, while 1, 3 and 4 can still be described.
        if (id == 2) {
            if (!vorn::SystemSettings)
                throw std::logic_error("ems_plugin_init has not run");
            flags = vorn::SystemSettings->EnableHeaderCorrector
                        ? kFlagsHeaderCorrector | kFlagOnByDefault
                        : kFlagsHeaderCorrector;
        }
        vorn::StoreTranslatorInfo(*translator, def.Name, icon);
        translator->Flags = flags;
        return kDone;
    });
}

TResult __stdcall ems_can_translate(TValue, TTranslatorRec* translator, TMessageFileRec* file,
                                    TValue) {
    return Guarded([&] {
        if (!translator || !file)
            return kDeclines;
        // Translator 2 takes every message without looking at its request or MIME type. The others
        // look at the request first, so a different request is declined even when the MIME type is
        // missing; only a matching request without a full type is a failure.
        switch (translator->Id) {
        case 2:
            return kTakes;
        case 1:
        case 3:
        case 4: {
            if (file->Request != kRequestKind)
                return kDeclines;
            const vorn::TMimeTypeRec* mime = file->MimeType;
            if (!mime || !mime->Type || !mime->Subtype)
                return kFailure;
            // Both parts must match exactly: text/plain is taken, text/html is declined.
            const bool plainText =
                std::strcmp(mime->Type, "text") == 0 && std::strcmp(mime->Subtype, "plain") == 0;
            return plainText ? kTakes : kDeclines;
        }
        default:
            return kUnknownTranslator;
        }
    });
}

// Paths are checked before the id, so an unknown translator with a missing file name gives
// kFailure, not kUnknownTranslator. In each case the output's MIME type is set only after the file
// has been written, and the new record becomes the host's, to be given back through ems_free.
TResult __stdcall ems_translate_file(TValue, TTranslatorRec* translator, TMessageFileRec* input,
                                     TValue, TMessageFileRec* output, TValue) {
    return Guarded([&] {
        if (!translator)
            throw std::invalid_argument("No translator");
        const std::string inputPath = PathOf(input);
        const std::string outputPath = PathOf(output);
        switch (translator->Id) {
        case 1:
            // Without a save neither the output file nor the output's MIME type is touched.
            if (!vorn::TranslateInteractive(inputPath, outputPath))
                return kNotSaved;
            output->MimeType = vorn::NewMimeType("text", "plain");
            return kDone;
        case 2: {
            vorn::CorrectHeaders(inputPath, outputPath, translator->Properties);
            // The output is written first: a missing input type then fails with the file there.
            const vorn::TMimeTypeRec* mime = input->MimeType;
            if (!mime || !mime->Type || !mime->Subtype)
                throw std::invalid_argument("No MIME type for the input message");
            // A fresh copy of the input's type: the output record needs blocks from the plug-in's
            // heap, which the input's need not be.
            output->MimeType = vorn::NewMimeType(mime->Type, mime->Subtype);
            return kDone;
        }
        case 3:
            vorn::TranslateKOI2Win(inputPath, outputPath);
            output->MimeType = vorn::NewMimeType("text", "plain");
            return kDone;
        case 4:
            vorn::TranslateWin2KOI(inputPath, outputPath);
            output->MimeType = vorn::NewMimeType("text", "plain");
            return kDone;
        default:
            return kUnknownTranslator;
        }
    });
}

TResult __stdcall ems_plugin_config(TValue, TValue) {
    return Guarded([] {
        // Raises when no settings are loaded, so a call before ems_plugin_init answers kFailure.
        vorn::ConfigurePlugin();
        return kDone;
    });
}

TResult __stdcall ems_queued_properties(TValue, TTranslatorRec* translator, std::int32_t* flag) {
    return Guarded([&] {
        if (!translator || !flag)
            throw std::invalid_argument("No translator record or flag");
        // Both arguments are references into the host's data, so OK can replace the Properties
        // pointer itself. Cancel also answers kDone.
        vorn::ShowMessageCharsetDialog(translator->Properties, *flag);
        return kDone;
    });
}

TResult __stdcall ems_plugin_finish(TValue) {
    return Guarded([] {
        // The block heap is left alone here: strings and records the host still holds stay valid
        // until the module unloads.
        vorn::PluginShutdown();
        vorn::ReleaseWindows();
        return kDone;
    });
}

TResult __stdcall ems_free(void* block) {
    // Null answers kDone; a block from another heap is refused with kFailure.
    return Guarded([&] { return vorn::PluginFree(block) ? kDone : kFailure; });
}

// There is no result to return, so an exception ends the call silently.
void __stdcall non_plugin_entry(HWND window, TValue, TValue, TValue) {
    try {
        // A host that has initialised the plug-in keeps its settings object.
        const bool ownSettings = vorn::SystemSettings == nullptr;
        if (ownSettings)
            vorn::PluginStartup();
        // A session of its own (no ems_plugin_init, so no ems_plugin_finish will follow) ends
        // with its window however the run ends: the next call makes its own settings and window.
        struct TOwnSession {
            // Built only after PluginStartup has succeeded, so a failed start-up is not followed
            // by a shutdown. When RunStandalone raises, the destructor runs during unwinding,
            // before the catch below.
            bool Own;
            ~TOwnSession() {
                if (!Own)
                    return;
                vorn::PluginShutdown();
                vorn::ReleaseWindows();
            }
        } session{ownSettings};
        vorn::RunStandalone(window);
    } catch (...) {
    }
}

// FALSE on attach makes the load of the DLL fail, so an exception in StartModules keeps the
// plug-in from loading half started.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    try {
        if (reason == DLL_PROCESS_ATTACH) {
            DisableThreadLibraryCalls(instance);
            vorn::StartModules();
        } else if (reason == DLL_PROCESS_DETACH) {
            // No window is destroyed and no activation context released here, under the loader
            // lock: ems_plugin_finish did what needs doing (ReleaseWindows).
            vorn::StopModules();
            // Comes last, since it invalidates every block from PluginAlloc, including any the
            // host has not freed.
            vorn::ReleasePluginHeap();
        }
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

} // extern "C"

// The exports have exactly the signatures a host calls them with.
static_assert(std::is_same_v<decltype(&ems_plugin_version), vorn::TPluginVersionProc>);
// On 32-bit x86 the calling convention is part of the function type, so a lost __stdcall stops the
// build instead of unbalancing the stack at run time.
static_assert(std::is_same_v<decltype(&ems_plugin_init), vorn::TPluginInitProc>);
static_assert(std::is_same_v<decltype(&ems_translator_info), vorn::TTranslatorInfoProc>);
static_assert(std::is_same_v<decltype(&ems_can_translate), vorn::TCanTranslateProc>);
static_assert(std::is_same_v<decltype(&ems_translate_file), vorn::TTranslateFileProc>);
static_assert(std::is_same_v<decltype(&ems_plugin_config), vorn::TPluginConfigProc>);
static_assert(std::is_same_v<decltype(&ems_queued_properties), vorn::TQueuedPropertiesProc>);
static_assert(std::is_same_v<decltype(&ems_plugin_finish), vorn::TPluginFinishProc>);
static_assert(std::is_same_v<decltype(&ems_free), vorn::TFreeProc>);
static_assert(std::is_same_v<decltype(&non_plugin_entry), vorn::TNonPluginEntryProc>);
