/*
 * Keeps a registry in process memory, one tree of nested keys per root, and offers it in two ways.
 * The TRegistry methods need a successful OpenKey before any read or write, and they walk down
 * from the root again on each call. The memreg functions take a root and a path every time and
 * need no open key. Both go through SplitPath and FindNode to the same gRoots, so a value stored
 * on one side is at once seen on the other. The accessor is stopped by denied keys, while memreg
 * passes through them. Nothing here locks the trees.
 */
#include "platform/Registry_mem.h"
#include "platform/Registry.h"

#include <algorithm>
#include <map>

namespace vorn::platform {

namespace {

// Folds A to Z alone and ignores the locale, so Windows-1251 Cyrillic letters that differ in case
// stay different names.
char FoldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Key and value names compare without regard to ASCII case, as Windows compares them.
struct TLessNoCase {
    // Two names are the same key when neither sorts before the other: "Run" and "RUN" meet in one
    // entry, which keeps the spelling it was first stored with.
    bool operator()(const std::string& a, const std::string& b) const {
        return std::lexicographical_compare(
            a.begin(), a.end(), b.begin(), b.end(),
            [](char x, char y) { return FoldAscii(x) < FoldAscii(y); });
    }
};

struct TNode {
    std::map<std::string, TNode, TLessNoCase> Keys;
    std::map<std::string, TRegValue, TLessNoCase> Values;
    // Blocks this key and, since FindNode checks it on every step down, everything beneath it.
    bool Denied = false;
};

// Shared by every accessor in the process, so contents outlive a TRegistry object and stay until
// memreg::Reset.
TNode gRoots[2];

TNode& RootNode(TRegRoot root) {
    return gRoots[root == TRegRoot::LocalMachine ? 1 : 0];
}

// Empty parts are dropped, so leading, trailing and doubled backslashes do not matter: "\A\\B\"
// gives A and B. An empty path gives no parts, which FindNode takes as the root itself.
std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '\\') {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

// Walks down from the root; null when a key is missing, or denied when honourDenied.
TNode* FindNode(TRegRoot root, const std::vector<std::string>& parts, bool create,
                bool honourDenied) {
    TNode* node = &RootNode(root);
    for (const std::string& part : parts) {
        // Checked before the child is looked up or made, so nothing can be created under a denied
        // key.
        if (honourDenied && node->Denied)
            return nullptr;
        auto found = node->Keys.find(part);
        if (found == node->Keys.end()) {
            if (!create)
                return nullptr;
            // Inserting into a std::map leaves its other nodes in place, so pointers already taken
            // into the tree stay valid.
            found = node->Keys.emplace(part, TNode{}).first;
        }
        node = &found->second;
    }
    // The loop tests a node before stepping below it, so the last node, or the root for an empty
    // path, still needs its own test.
    if (honourDenied && node->Denied)
        return nullptr;
    return node;
}

// Writes the key's full path, then its values indented by two spaces, then each subkey in turn by
// recursion. Texts go out as they are, without escaping, and a denied key looks like any other.
void DumpNode(const TNode& node, const std::string& path, std::string& out) {
    out += path + "\n";
    for (const auto& [name, value] : node.Values) {
        out += "  " + name + " = ";
        switch (value.Type) {
        case TRegDataType::String:
            out += "REG_SZ \"" + value.Text + "\"";
            break;
        case TRegDataType::ExpandString:
            out += "REG_EXPAND_SZ \"" + value.Text + "\"";
            break;
        case TRegDataType::Integer:
            // Number is unsigned, so a stored -1 is printed as 4294967295.
            out += "REG_DWORD " + std::to_string(value.Number);
            break;
        case TRegDataType::Unknown:
            out += "?";
            break;
        }
        out += "\n";
    }
    for (const auto& [name, child] : node.Keys)
        DumpNode(child, path + "\\" + name, out);
}

} // namespace

// The open key is kept as its path and looked up again by every operation, so that a test
// may reset the tree under an accessor without leaving it a dangling reference.
struct TRegistry::TImpl {
    TRegRoot Root = TRegRoot::CurrentUser;
    // Needed beside Path because an empty Path is a valid open key, the root.
    bool Open = false;
    std::vector<std::string> Path;

    // Throws when no key is open, and also when the opened path has since been removed or denied.
    // The reference points into the shared tree, so use it at once and do not keep it across a
    // Reset.
    TNode& Key() const {
        if (!Open)
            throw ERegistryError("No registry key is open");
        TNode* node = FindNode(Root, Path, false, true);
        if (node == nullptr)
            throw ERegistryError("The open registry key no longer exists");
        return *node;
    }

    // The reference lasts until the value is overwritten or the tree is reset; the callers copy
    // what they need from it before returning.
    const TRegValue& Value(const std::string& name) const {
        const TNode& key = Key();
        const auto found = key.Values.find(name);
        if (found == key.Values.end())
            throw ERegistryError("Registry value \"" + name + "\" not found");
        return found->second;
    }
};

TRegistry::TRegistry() : FImpl(std::make_unique<TImpl>()) {}
TRegistry::~TRegistry() = default;

void TRegistry::SetRootKey(TRegRoot root) {
    // The stored path belongs to the old root; left open, it would be looked up under the new one.
    CloseKey();
    FImpl->Root = root;
}

TRegRoot TRegistry::RootKey() const {
    return FImpl->Root;
}

bool TRegistry::OpenKey(const std::string& path, bool create) {
    // Closing first means that a failed open leaves no key open, not the previous one.
    CloseKey();
    std::vector<std::string> parts = SplitPath(path);
    // A denied key always exists, so a creation stopped at it has made nothing on the way.
    if (FindNode(FImpl->Root, parts, create, true) == nullptr)
        return false;
    FImpl->Open = true;
    FImpl->Path = std::move(parts);
    return true;
}

void TRegistry::CloseKey() {
    FImpl->Open = false;
    FImpl->Path.clear();
}

bool TRegistry::HasOpenKey() const {
    return FImpl->Open;
}

// Answers false rather than throwing when no key is open or the open key has gone.
bool TRegistry::ValueExists(const std::string& name) const {
    if (!FImpl->Open)
        return false;
    const TNode* node = FindNode(FImpl->Root, FImpl->Path, false, true);
    return node != nullptr && node->Values.count(name) != 0;
}

TRegDataType TRegistry::GetDataType(const std::string& name) const {
    // Value throws for a missing name, so existence is tested first.
    return ValueExists(name) ? FImpl->Value(name).Type : TRegDataType::Unknown;
}

std::string TRegistry::ReadString(const std::string& name) const {
    const TRegValue& value = FImpl->Value(name);
    if (value.Type != TRegDataType::String && value.Type != TRegDataType::ExpandString)
        throw ERegistryError("Registry value \"" + name + "\" is not a string");
    // Without a NUL, find gives npos and substr returns the whole text; "ab\0cd" reads as "ab".
    return value.Text.substr(0, value.Text.find('\0'));
}

std::int32_t TRegistry::ReadInteger(const std::string& name) const {
    const TRegValue& value = FImpl->Value(name);
    if (value.Type != TRegDataType::Integer)
        throw ERegistryError("Registry value \"" + name + "\" is not an integer");
    return static_cast<std::int32_t>(value.Number);
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
    // The whole TRegValue is replaced, type included, so an expandable string or an integer
    // becomes a plain string here.
    FImpl->Key().Values[name] = RegSz(value);
}

void TRegistry::WriteInteger(const std::string& name, std::int32_t value) {
    // The bits are kept: -1 is stored as 0xFFFFFFFF, and ReadInteger turns it back into -1.
    FImpl->Key().Values[name] = RegDword(static_cast<std::uint32_t>(value));
}

namespace memreg {

void Reset() {
    // Fresh nodes also clear the denied marks, including one set on a root. An accessor with a key
    // below the root open then throws on its next read or write.
    for (TNode& root : gRoots)
        root = TNode{};
}

void SetValue(TRegRoot root, const std::string& keyPath, const std::string& name,
              const TRegValue& value) {
    // With create set and denial ignored FindNode has no path that returns null, so the result is
    // used unchecked. Values can therefore be placed under a denied key too.
    FindNode(root, SplitPath(keyPath), true, false)->Values[name] = value;
}

// Returns a copy, which stays good after the tree changes.
std::optional<TRegValue> GetValue(TRegRoot root, const std::string& keyPath,
                                  const std::string& name) {
    const TNode* node = FindNode(root, SplitPath(keyPath), false, false);
    if (node == nullptr)
        return std::nullopt;
    const auto found = node->Values.find(name);
    if (found == node->Values.end())
        return std::nullopt;
    return found->second;
}

// An empty path names the root, which exists even in an empty tree.
bool KeyExists(TRegRoot root, const std::string& keyPath) {
    return FindNode(root, SplitPath(keyPath), false, false) != nullptr;
}

// A missing key and a key without values both give an empty list; KeyExists tells them apart.
std::vector<std::string> ValueNames(TRegRoot root, const std::string& keyPath) {
    std::vector<std::string> names;
    if (const TNode* node = FindNode(root, SplitPath(keyPath), false, false))
        for (const auto& entry : node->Values)
            names.push_back(entry.first);
    return names;
}

std::vector<std::string> SubKeyNames(TRegRoot root, const std::string& keyPath) {
    std::vector<std::string> names;
    if (const TNode* node = FindNode(root, SplitPath(keyPath), false, false))
        for (const auto& entry : node->Keys)
            names.push_back(entry.first);
    return names;
}

// An empty path denies the whole root. Existing contents stay in the tree and can still be read
// through memreg.
void DenyAccess(TRegRoot root, const std::string& keyPath) {
    FindNode(root, SplitPath(keyPath), true, false)->Denied = true;
}

std::string Dump() {
    std::string out;
    DumpNode(RootNode(TRegRoot::CurrentUser), "HKEY_CURRENT_USER", out);
    DumpNode(RootNode(TRegRoot::LocalMachine), "HKEY_LOCAL_MACHINE", out);
    return out;
}

} // namespace memreg

} // namespace vorn::platform
