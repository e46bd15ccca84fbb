/*
 * Exercises TRegistryStorage against an in-memory registry: memreg seeds and inspects the raw
 * values while the storage object reads and writes them, so neither side is checked only by
 * itself. Read and Write put the typed calls for strings, integers and booleans behind one text
 * form, which lets tables drive them, and the table tests empty the registry for every row. The
 * registry content is shared by the whole process, whereas the fixture builds a new storage object
 * for each test. That object remembers the root it last selected, so the order of calls within a
 * test can matter.
 */
#include "settings/RegSupp.h"

#include "platform/Registry_mem.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using platform::RegDword;
using platform::RegExpandSz;
using platform::RegSz;
using platform::TRegRoot;
using platform::TRegValue;
namespace memreg = platform::memreg;

// Has no backslash at either end, unlike BasePath, because memreg takes the root separately. Its
// parts must agree with the arguments the fixture gives to Storage, or seeded values and the
// storage object would use different keys.
const std::string kBaseKey = "Software\\Oru\\Vorn Plug-in\\2.0";
const std::string kSection = "Main window";
const std::string kSectionKey = kBaseKey + "\\" + kSection;

enum class TKind { String, Integer, Bool };

// Runs the reader of one kind; defaults and results are written as text so that one table
// holds all three kinds ("true"/"false" for booleans, decimal for integers).
std::string Read(TRegistryStorage& storage, TKind kind, const std::string& name,
                 const std::string& defaultValue, bool create) {
    // std::stoi throws on text that doesn't start with a number, so integer rows need decimal text
    // within the range of int. For booleans any text other than "true" counts as false.
    switch (kind) {
    case TKind::String:
        return storage.ReadString(kSection, name, defaultValue, create, kRootCurrentUser);
    case TKind::Integer:
        return std::to_string(
            storage.ReadInteger(kSection, name, std::stoi(defaultValue), create, kRootCurrentUser));
    case TKind::Bool:
        return storage.ReadBool(kSection, name, defaultValue == "true", create, kRootCurrentUser)
                   ? "true"
                   : "false";
    }
    // Reached only if kind holds none of the three enumerators, since every case above returns.
    return {};
}

// Follows the same text rules as Read. The default root is the tree that Stored looks into.
void Write(TRegistryStorage& storage, TKind kind, const std::string& name, const std::string& value,
           std::uint8_t root = kRootCurrentUser) {
    switch (kind) {
    case TKind::String:
        storage.WriteString(kSection, name, value, root);
        break;
    case TKind::Integer:
        storage.WriteInteger(kSection, name, std::stoi(value), root);
        break;
    case TKind::Bool:
        storage.WriteBool(kSection, name, value == "true", root);
        break;
    }
}

class RegSuppTest : public ::testing::Test {
protected:
    // Storage is a member and so already constructed when this runs; only the registry content is
    // emptied, not the object.
    void SetUp() override { memreg::Reset(); }
    void TearDown() override { memreg::Reset(); }

    // Goes past Storage to the raw value, type included. An empty optional equals no TRegValue, so
    // comparing with an expected value also proves that something was stored.
    std::optional<TRegValue> Stored(const std::string& name) const {
        return memreg::GetValue(TRegRoot::CurrentUser, kSectionKey, name);
    }

    TRegistryStorage Storage{"Oru", "Vorn Plug-in", "2.0"};
};

TEST_F(RegSuppTest, BasePathIsAbsoluteAndEndsInABackslash) {
    EXPECT_EQ(Storage.BasePath, "\\Software\\Oru\\Vorn Plug-in\\2.0\\");
}

TEST_F(RegSuppTest, ReadersWithoutCreateLeaveAnEmptyRegistryUntouched) {
    // The defaults are deliberately not "", 0 or false, so a reader that returned a blank value
    // instead of its default would fail.
    for (TKind kind : {TKind::String, TKind::Integer, TKind::Bool}) {
        const std::string defaultValue = kind == TKind::String    ? "Courier"
                                         : kind == TKind::Integer ? "10"
                                                                  : "true";
        EXPECT_EQ(Read(Storage, kind, "Font name", defaultValue, false), defaultValue);
    }
    EXPECT_FALSE(memreg::KeyExists(TRegRoot::CurrentUser, "Software"));
    // The dump lists both roots even when they are empty, so these two lines mean that no key was
    // made in either tree.
    EXPECT_EQ(memreg::Dump(), "HKEY_CURRENT_USER\nHKEY_LOCAL_MACHINE\n");
    EXPECT_FALSE(Storage.Registry->HasOpenKey());
}

TEST_F(RegSuppTest, ReadersWithoutCreateWriteNothingIntoAnExistingSection) {
    // Here the section opens and only the value is missing, a different path from the empty
    // registry above. The unrelated value gives the section something to hold.
    memreg::SetValue(TRegRoot::CurrentUser, kSectionKey, "Toolbar", RegDword(0));
    const std::string before = memreg::Dump();
    EXPECT_EQ(Read(Storage, TKind::Bool, "Statusbar", "true", false), "true");
    EXPECT_EQ(Read(Storage, TKind::Integer, "Font size", "10", false), "10");
    EXPECT_EQ(memreg::Dump(), before);
}

struct TCreateCase {
    TKind Kind;
    std::string Default;
    TRegValue Expected;
};

TEST_F(RegSuppTest, ReaderWithCreateStoresItsDefault) {
    // Integers are stored as their 32-bit two's complement pattern: -2147483643 + 4294967296 =
    // 2147483653, which is 0x80000005. The empty string row shows that an empty default is stored
    // too, not skipped.
    const TCreateCase cases[] = {
        {TKind::String, "Courier", RegSz("Courier")},
        {TKind::String, "", RegSz("")},
        {TKind::Integer, "-2147483643", RegDword(0x80000005u)},
        {TKind::Bool, "true", RegDword(1)},
        {TKind::Bool, "false", RegDword(0)},
    };
    // The last read in each round passes another default, "x" or "7", and no create flag, so for
    // strings and integers the result can only come from the store. For booleans "7" means false,
    // which sets it apart from the stored true.
    for (const TCreateCase& c : cases) {
        memreg::Reset();
        EXPECT_EQ(Read(Storage, c.Kind, "Some value", c.Default, true), c.Default);
        EXPECT_EQ(Stored("Some value"), c.Expected) << c.Default;
        // The stored default is what the next read finds.
        EXPECT_EQ(Read(Storage, c.Kind, "Some value", c.Kind == TKind::String ? "x" : "7", false),
                  c.Default);
    }
}

struct TReadCase {
    const char* What;
    TRegValue Stored;
    TKind Kind;
    std::string Default;
    std::string Expected;
};

TEST_F(RegSuppTest, ReadersTakeOnlyTheirOwnRegistryTypes) {
    // Where the type fits, the default differs from the expected result, so falling back to it
    // would show. As signed numbers, 0xFFFFFFFF is -1 and 0x80000008 is 2147483656 - 4294967296 =
    // -2147483640. The NUL row passes the length 10 explicitly, because building the string from
    // the bare literal would already stop after "Arial".
    const TReadCase cases[] = {
        {"boolean from DWORD 5", RegDword(5), TKind::Bool, "false", "true"},
        {"boolean from DWORD 0", RegDword(0), TKind::Bool, "true", "false"},
        {"boolean from DWORD with the top bit", RegDword(0x80000000u), TKind::Bool, "false",
         "true"},
        {"boolean from REG_SZ \"1\"", RegSz("1"), TKind::Bool, "false", "false"},
        {"integer from REG_SZ \"10\"", RegSz("10"), TKind::Integer, "3", "3"},
        {"integer from REG_EXPAND_SZ", RegExpandSz("10"), TKind::Integer, "3", "3"},
        {"integer is signed", RegDword(0xFFFFFFFFu), TKind::Integer, "0", "-1"},
        {"system colour", RegDword(0x80000008u), TKind::Integer, "0", "-2147483640"},
        {"string from REG_SZ", RegSz("Times New Roman"), TKind::String, "Courier",
         "Times New Roman"},
        {"string from REG_EXPAND_SZ is not expanded", RegExpandSz("%WINDIR%\\Fonts"), TKind::String,
         "", "%WINDIR%\\Fonts"},
        {"string ends at its first NUL", RegSz(std::string("Arial\0Bold", 10)), TKind::String, "",
         "Arial"},
        {"empty string is a value", RegSz(""), TKind::String, "Courier", ""},
        {"string from DWORD", RegDword(7), TKind::String, "Courier", "Courier"},
    };
    for (const TReadCase& c : cases) {
        // Both settings must give the same result, since the value exists in every row: create
        // covers a missing value, not one of the wrong type.
        for (bool create : {false, true}) {
            memreg::Reset();
            memreg::SetValue(TRegRoot::CurrentUser, kSectionKey, "Value", c.Stored);
            EXPECT_EQ(Read(Storage, c.Kind, "Value", c.Default, create), c.Expected)
                << c.What << (create ? " (create)" : "");
            // A value of another type is neither replaced nor accompanied by a default.
            EXPECT_EQ(Stored("Value"), c.Stored) << c.What;
            EXPECT_EQ(memreg::ValueNames(TRegRoot::CurrentUser, kSectionKey),
                      std::vector<std::string>{"Value"})
                << c.What;
            // Checked for mismatched types as well, so a reader has to close its key on the
            // fallback path too.
            EXPECT_FALSE(Storage.Registry->HasOpenKey()) << c.What;
        }
    }
}

// An empty Before means the row starts without the value and without its section, so the writer
// has to create both.
struct TWriteCase {
    const char* What;
    std::optional<TRegValue> Before;
    TKind Kind;
    std::string Value;
    TRegValue Expected;
};

TEST_F(RegSuppTest, WritersStoreTheirTypeReplacingAnyOther) {
    // Several rows keep the same content and change only the type, such as "12" over DWORD 12, so
    // the comparison fails if the old type survives the write.
    const TWriteCase cases[] = {
        {"true", std::nullopt, TKind::Bool, "true", RegDword(1)},
        {"false", std::nullopt, TKind::Bool, "false", RegDword(0)},
        {"negative integer", std::nullopt, TKind::Integer, "-2147483643", RegDword(0x80000005u)},
        {"string", std::nullopt, TKind::String, "Courier", RegSz("Courier")},
        {"string over DWORD", RegDword(12), TKind::String, "12", RegSz("12")},
        {"string over REG_EXPAND_SZ", RegExpandSz("%TEMP%"), TKind::String, "x", RegSz("x")},
        {"integer over REG_SZ", RegSz("10"), TKind::Integer, "10", RegDword(10)},
        {"boolean over REG_SZ", RegSz("yes"), TKind::Bool, "true", RegDword(1)},
        {"integer over integer", RegDword(1), TKind::Integer, "2", RegDword(2)},
    };
    for (const TWriteCase& c : cases) {
        memreg::Reset();
        if (c.Before)
            memreg::SetValue(TRegRoot::CurrentUser, kSectionKey, "Value", *c.Before);
        Write(Storage, c.Kind, "Value", c.Value);
        EXPECT_EQ(Stored("Value"), c.Expected) << c.What;
        EXPECT_FALSE(Storage.Registry->HasOpenKey()) << c.What;
    }
}

TEST_F(RegSuppTest, WriterCreatesTheSectionAndItsParents) {
    Storage.WriteInteger("Main window", "Background color", 255, kRootCurrentUser);
    // Each key is printed with its full path and its values follow, indented by two spaces. The
    // exact text also shows that the leading backslash of BasePath adds no extra key level.
    EXPECT_EQ(memreg::Dump(), "HKEY_CURRENT_USER\n"
                              "HKEY_CURRENT_USER\\Software\n"
                              "HKEY_CURRENT_USER\\Software\\Oru\n"
                              "HKEY_CURRENT_USER\\Software\\Oru\\Vorn Plug-in\n"
                              "HKEY_CURRENT_USER\\Software\\Oru\\Vorn Plug-in\\2.0\n"
                              "HKEY_CURRENT_USER\\Software\\Oru\\Vorn Plug-in\\2.0\\Main window\n"
                              "  Background color = REG_DWORD 255\n"
                              "HKEY_LOCAL_MACHINE\n");
}

TEST_F(RegSuppTest, NamesWithSpacesAreUsedAsTheyStand) {
    Storage.WriteBool("Advanced", "Enable header corrector by default", true, kRootCurrentUser);
    // Looks at the raw value before reading it back, because a writer and a reader that altered
    // the name in the same way would agree with each other.
    EXPECT_EQ(memreg::GetValue(TRegRoot::CurrentUser, kBaseKey + "\\Advanced",
                               "Enable header corrector by default"),
              RegDword(1));
    EXPECT_TRUE(Storage.ReadBool("Advanced", "Enable header corrector by default", false, false,
                                 kRootCurrentUser));
}

TEST_F(RegSuppTest, RootSelectorPicksTheTreeOrKeepsTheLastOne) {
    // The order matters, as an unknown selector reuses the root of the call before it: 7 follows
    // local machine, so B joins A, and 255 follows current user, so D joins C.
    Storage.WriteInteger(kSection, "A", 1, kRootLocalMachine);
    Storage.WriteInteger(kSection, "B", 2, 7); // unknown selector: still HKEY_LOCAL_MACHINE
    Storage.WriteInteger(kSection, "C", 3, kRootCurrentUser);
    Storage.WriteInteger(kSection, "D", 4, 255); // still HKEY_CURRENT_USER
    EXPECT_EQ(memreg::ValueNames(TRegRoot::LocalMachine, kSectionKey),
              (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(memreg::ValueNames(TRegRoot::CurrentUser, kSectionKey),
              (std::vector<std::string>{"C", "D"}));
    EXPECT_EQ(Storage.ReadInteger(kSection, "A", 0, false, kRootLocalMachine), 1);
    // The same name under the other root yields the default 0, so a read switches trees as well
    // and doesn't search both.
    EXPECT_EQ(Storage.ReadInteger(kSection, "A", 0, false, kRootCurrentUser), 0);
}

TEST_F(RegSuppTest, KeyThatCannotBeOpenedYieldsDefaultsAndTakesNoWrites) {
    // The section is denied directly in the first round and through its parent key in the second;
    // both must block access.
    for (const std::string& denied : {kSectionKey, kBaseKey}) {
        memreg::Reset();
        memreg::SetValue(TRegRoot::CurrentUser, kSectionKey, "Font size", RegDword(12));
        memreg::DenyAccess(TRegRoot::CurrentUser, denied);
        // Taken after seeding and denying, so the comparison at the end covers only what the
        // storage calls do.
        const std::string before = memreg::Dump();

        // The stored 12 differs from the default 10, so a result of 10 shows that the value wasn't
        // reached.
        EXPECT_EQ(Storage.ReadInteger(kSection, "Font size", 10, false, kRootCurrentUser), 10);
        EXPECT_EQ(Storage.ReadInteger(kSection, "Font size", 10, true, kRootCurrentUser), 10);
        EXPECT_EQ(Storage.ReadString(kSection, "Font name", "Courier", true, kRootCurrentUser),
                  "Courier");
        Storage.WriteInteger(kSection, "Font size", 14, kRootCurrentUser);
        Storage.WriteString(kSection, "Font name", "Arial", kRootCurrentUser);
        Storage.WriteBool(kSection, "Toolbar", true, kRootCurrentUser);
        EXPECT_FALSE(Storage.OpenSection(kSection, true));

        // Nothing landed anywhere else either, such as in the root itself.
        EXPECT_EQ(memreg::Dump(), before) << denied;
    }
}

TEST_F(RegSuppTest, OpenSectionCreatesOnlyWhenAsked) {
    // OpenSection takes no root, and none has been selected yet, so this also relies on a new
    // storage object starting at the current user. A failed open needs no CloseSection, while each
    // successful one below is paired with it.
    EXPECT_FALSE(Storage.OpenSection("Advanced", false));
    EXPECT_FALSE(memreg::KeyExists(TRegRoot::CurrentUser, "Software"));
    EXPECT_TRUE(Storage.OpenSection("Advanced", true));
    EXPECT_TRUE(memreg::KeyExists(TRegRoot::CurrentUser, kBaseKey + "\\Advanced"));
    Storage.CloseSection();
    EXPECT_FALSE(Storage.Registry->HasOpenKey());
    EXPECT_TRUE(Storage.OpenSection("Advanced", false));
    Storage.CloseSection();
}

TEST_F(RegSuppTest, NamesMatchWithoutRegardToAsciiCase) {
    memreg::SetValue(TRegRoot::CurrentUser, kSectionKey, "Font Size", RegDword(12));
    EXPECT_EQ(Storage.ReadInteger("MAIN WINDOW", "font size", 10, false, kRootCurrentUser), 12);
    // A write under another casing must update the existing value: one name remains, in its first
    // spelling, now holding 14.
    Storage.WriteInteger("main window", "FONT SIZE", 14, kRootCurrentUser);
    EXPECT_EQ(memreg::ValueNames(TRegRoot::CurrentUser, kSectionKey),
              std::vector<std::string>{"Font Size"});
    EXPECT_EQ(memreg::GetValue(TRegRoot::CurrentUser, kSectionKey, "Font Size"), RegDword(14));
}

TEST_F(RegSuppTest, AccessorReportsTheTypeOfAValue) {
    const struct {
        TRegValue Stored;
        platform::TRegDataType Expected;
    } cases[] = {
        {RegSz("a"), platform::TRegDataType::String},
        {RegExpandSz("%TEMP%"), platform::TRegDataType::ExpandString},
        {RegDword(1), platform::TRegDataType::Integer},
    };
    // Works on the accessor inside Storage directly, so this test has to open and close keys
    // itself.
    platform::TRegistry& registry = *Storage.Registry;
    for (const auto& c : cases) {
        memreg::Reset();
        memreg::SetValue(TRegRoot::CurrentUser, kSectionKey, "Value", c.Stored);
        // Asserted rather than expected, because the checks that follow mean nothing without an
        // open key.
        ASSERT_TRUE(registry.OpenKey(kSectionKey, false));
        EXPECT_EQ(registry.GetDataType("Value"), c.Expected);
        EXPECT_EQ(registry.GetDataType("Missing"), platform::TRegDataType::Unknown);
        registry.CloseKey();
        // "Value" still exists, so Unknown now comes from the closed key. Asking for a type
        // without an open key is tolerated, whereas reading and writing throw.
        EXPECT_EQ(registry.GetDataType("Value"), platform::TRegDataType::Unknown);
        EXPECT_THROW(registry.ReadString("Value"), platform::ERegistryError);
        EXPECT_THROW(registry.WriteInteger("Value", 1), platform::ERegistryError);
    }
}

} // namespace
} // namespace vorn
