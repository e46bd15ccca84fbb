#include "plugin/Translator_win.h"

#include "mime/MessageFile.h"
#include "plugin/PluginInit.h"
#include "plugin/ems_win.h"
#include "ui/MainDialog_win.h"
#include "ui/Options_win.h"
#include "ui/Properties_win.h"

namespace vorn {

namespace {

// The property text's blocks: ours come from the allocator behind ems_free.
class TPluginBlocks : public THostBlocks {
public:
    char* Alloc(std::size_t size) override { return static_cast<char*>(PluginAlloc(size)); }
    // PluginFree refuses a block that is not ours; that one stays the host's.
    void FreeIfOwn(char* block) override { PluginFree(block); }
};

} // namespace

void ShowMessageCharsetDialog(char*& propertyText, std::int32_t& flag) {
    AttachToHost();
    TfrmProp dialog;
    dialog.LoadProperties(propertyText, flag);
    if (dialog.ShowModal() == IDOK) {
        TPluginBlocks blocks;
        dialog.StoreProperties(propertyText, flag, blocks);
    }
}

void ConfigurePlugin() {
    AttachToHost();
    ShowOptionsDialog();
}

bool TranslateInteractive(const std::string& inputPath, const std::string& outputPath) {
    TLines lines = ReadMessageFile(inputPath);
    AttachToHost();
    if (!ExecuteMainDialog(lines))
        return false;
    WriteMessageFile(outputPath, lines);
    return true;
}

void RunStandalone(HWND window) {
    SetOwnerWindow(window);
    TLines lines;
    ExecuteMainDialog(lines);
}

} // namespace vorn
