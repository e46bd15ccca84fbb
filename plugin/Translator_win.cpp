#include "plugin/Translator_win.h"

#include "mime/MessageFile.h"
#include "plugin/PluginInit_win.h"
#include "plugin/Vcsstub.h"
#include "plugin/ems_win.h"
#include "settings/PluginDef.h"
#include "ui/Dialog_win.h"
#include "ui/MainDialog_win.h"
#include "ui/Options_win.h"
#include "ui/Properties_win.h"
#include "ui/StringIds.h"

#include <stdexcept>

namespace vorn {

namespace {

// The property text's blocks: ours come from the allocator behind ems_free.
class TPluginBlocks : public THostBlocks {
public:
    char* Alloc(std::size_t size) override { return static_cast<char*>(PluginAlloc(size)); }
    // PluginFree refuses a block that is not ours; that one stays the host's.
    void FreeIfOwn(char* block) override { PluginFree(block); }
};

// A command whose window could not be made says so to the user, who would otherwise see
// nothing happen; the failure still reaches the export's result code.
template <typename TBody> auto TellingWindowFailure(unsigned command, TBody body) {
    try {
        return body();
    } catch (const ui::EWindowFailure& failure) {
        ui::ShowWindowFailure(ui::FromWide(ui::LoadText(command)), failure);
        throw;
    }
}

// The owner window, the icon and the revision texts, for the windows about to open.
void HandValuesToWindows() {
    ui::SetShellValues({OwnerWindow(), ApplicationIcon(), VcsIds()});
}

// The plug-in's settings, which the windows show and edit.
TSystemSettings& LoadedSettings() {
    if (!SystemSettings)
        throw std::logic_error("ems_plugin_init has not run");
    return *SystemSettings;
}

} // namespace

void ShowMessageCharsetDialog(char*& propertyText, std::int32_t& flag) {
    AttachToHost();
    HandValuesToWindows();
    TellingWindowFailure(IDS_PROP_FAILED, [&] {
        TfrmProp dialog;
        // Without settings (no ems_plugin_init) the charset defaults to Vorn-R.
        dialog.LoadProperties(propertyText, flag,
                              SystemSettings ? SystemSettings->KOI8Default : true);
        if (dialog.ShowModal() == IDOK) {
            TPluginBlocks blocks;
            dialog.StoreProperties(propertyText, flag, blocks);
        }
    });
}

void ConfigurePlugin() {
    AttachToHost();
    HandValuesToWindows();
    TSystemSettings& settings = LoadedSettings();
    TellingWindowFailure(IDS_OPTIONS_FAILED, [&] { ShowOptionsDialog(settings); });
}

bool TranslateInteractive(const std::string& inputPath, const std::string& outputPath) {
    TLines lines = ReadMessageFile(inputPath);
    AttachToHost();
    HandValuesToWindows();
    TSystemSettings& settings = LoadedSettings();
    if (!TellingWindowFailure(IDS_WINDOW_FAILED,
                              [&] { return ExecuteMainDialog(lines, settings); }))
        return false;
    WriteMessageFile(outputPath, lines);
    return true;
}

void ReleaseWindows() {
    DestroyMainDialog();
    ui::ShutdownDialogLayer();
}

void RunStandalone(HWND window) {
    SetOwnerWindow(window);
    HandValuesToWindows();
    TLines lines;
    TSystemSettings& settings = LoadedSettings();
    TellingWindowFailure(IDS_WINDOW_FAILED, [&] { return ExecuteMainDialog(lines, settings); });
}

} // namespace vorn
