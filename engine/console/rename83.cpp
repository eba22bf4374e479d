// The 8.3 renamer and the file-name legaliser.
#include "engine/console/rename83.h"

#include "engine/foundation/core/error.h"
#include "engine/foundation/files/disk_path.h"
#include "engine/foundation/files/file_io.h"
#include "engine/foundation/files/user_dir.h"
#include "engine/foundation/random/random.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace XK {

namespace {

// Indexed by target type; type 2 alone gets rule 1, which allows more punctuation.
constexpr int kTypeRule[4] = {0, 0, 1, 0};
constexpr size_t kMaxName = 8;
constexpr size_t kMaxExtension = 3;

// Shared by a whole tree walk: the call that opens it also closes it, and xk_Rename83_Folder
// writes to it whenever it is set.
FileHandle* g_summary = nullptr;

struct RenameEntry {
    std::string oldName;
    std::string newName;
    size_t newNameLength;  // of the name part, before its extension
    // Empty while the entry still has its old name, either because nothing changes or because the
    // first move failed.
    std::string temporary;
};

bool IsLower(char c) { return c >= 'a' && c <= 'z'; }

// Deletes matching characters from left to right and stops as soon as the name fits the limit. The
// scan starts at index 1, so the first character always stays.
void RemoveWhile(std::string& name, size_t limit, bool (*matches)(char))
{
    for (size_t i = 1; i < name.size() && name.size() > limit;) {
        if (matches(name[i]))
            name.erase(i, 1);
        else
            ++i;
    }
}

// Drops the least telling characters first, and each stage runs only while the name is over 8
// characters. "BackgroundTexture" loses its vowels to become "BckgrndTxtr", then the lower-case
// letters c, k and g, and ends as "BRNDTXTR".
std::string Shorten(const std::string& name, int rule)
{
    std::string result = name;
    // Lower-case letters are left alone for now, because legalising would capitalise them and the
    // later lower-case stage could no longer tell them from capitals. Characters the rule forbids
    // turn into underscores, which the next loop removes first.
    for (char& c : result)
        if (!IsLower(c))
            c = xk_FileName_Legalise(c, rule);
    for (size_t i = 0; i < result.size() && result.size() > kMaxName;) {
        if (result[i] == '_')
            result.erase(i, 1);
        else
            ++i;
    }
    // Removes at most one occurrence of each number, so "Terrain256" becomes "Terrain" and keeps
    // its vowels.
    for (const char* number : {"64", "128", "256"}) {
        if (result.size() <= kMaxName)
            break;
        const size_t at = result.find(number);
        if (at != std::string::npos)
            result.erase(at, std::strlen(number));
    }
    RemoveWhile(result, kMaxName, [](char c) { return std::strchr("aeiouAEIOU", c) != nullptr && c != 0; });
    RemoveWhile(result, kMaxName, [](char c) { return c == 'y' || c == 'Y'; });
    RemoveWhile(result, kMaxName, IsLower);
    // Cuts just left of the middle to preserve both ends: "0123456789" loses the 4, then the 3,
    // and becomes "01256789".
    while (result.size() > kMaxName)
        result.erase(result.size() / 2 - 1, 1);
    for (char& c : result)
        c = xk_FileName_Legalise(c, rule);
    return result;
}

// Relies on draws from 0 to 32767: the largest gives 32767 * 26 / 32768 = 25, which is Z.
char RandomLetter() { return static_cast<char>('A' + (xk_Random_Next() * 26) / 32768); }

// Gives every entry a new name of its own: a name already taken by an earlier entry has one
// character of its name part replaced by a random letter until it is free.
void ResolveCollisions(std::vector<RenameEntry>& entries)
{
    // Entries before i are final, so each name is compared only with those. A replacement that
    // happens to match a later entry is settled when that entry's turn comes.
    for (size_t i = 1; i < entries.size(); ++i) {
        RenameEntry& entry = entries[i];
        auto taken = [&] {
            for (size_t j = 0; j < i; ++j)
                if (entries[j].newName == entry.newName)
                    return true;
            return false;
        };
        while (taken()) {
            // A name such as ".txt" has an empty name part and so no character to replace; it gets
            // one letter in front, and later rounds can vary that letter.
            if (entry.newNameLength == 0) {
                entry.newName.insert(entry.newName.begin(), RandomLetter());
                entry.newNameLength = 1;
                continue;
            }
            // Scales the draw to an index inside the name part, so the extension is never altered:
            // 16384 with a length of 8 gives 4.
            const size_t position = static_cast<size_t>(xk_Random_Next()) * entry.newNameLength / 32768;
            entry.newName[position] = RandomLetter();
        }
    }
}

bool ListFolder(const std::string& folder, std::vector<std::string>* names, bool foldersOnly)
{
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error)
        return false;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error)
            break;
        // Asks for the status of the link itself, so a link to a folder is not listed and the tree
        // walk cannot follow it in a circle.
        if (foldersOnly && !(it->symlink_status(error).type() == fs::file_type::directory))
            continue;
        names->push_back(it->path().filename().string());
    }
    // Sorting before the cut makes the names that are kept independent of the order in which the
    // disk returns them.
    std::sort(names->begin(), names->end());
    if (names->size() > XK_RENAME83_MAX_ENTRIES)
        names->resize(XK_RENAME83_MAX_ENTRIES);
    return true;
}

std::string WithSeparator(const char* folder)
{
    std::string path = folder;
    if (path.empty() || (path.back() != '/' && path.back() != '\\'))
        path.push_back('/');
    return path;
}

std::vector<RenameEntry> MakeEntries(const std::vector<std::string>& names, int rule)
{
    std::vector<RenameEntry> entries;
    entries.reserve(names.size());
    for (const std::string& name : names) {
        RenameEntry entry;
        // Splits at the last dot; earlier dots belong to the stem and are legalised with it.
        // "archive.tar.gz" has the stem "archive.tar", which shortens to "ARCHVTAR", giving
        // "ARCHVTAR.GZ".
        const size_t dot = name.rfind('.');
        const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
        entry.oldName = name;
        entry.newName = Shorten(stem, rule);
        entry.newNameLength = entry.newName.size();
        if (dot != std::string::npos) {
            // Longer extensions are cut to three characters.
            std::string extension = name.substr(dot + 1, kMaxExtension);
            for (char& c : extension)
                c = xk_FileName_Legalise(c, rule);
            entry.newName += "." + extension;
        }
        entries.push_back(std::move(entry));
    }
    // Sets the order of the log lines and decides which of several equal names comes first and
    // keeps its name. It has to precede ResolveCollisions, which treats earlier entries as fixed.
    std::sort(entries.begin(), entries.end(), [](const RenameEntry& a, const RenameEntry& b) {
        return std::lexicographical_compare(a.newName.begin(), a.newName.end(), b.newName.begin(), b.newName.end(),
                                            [](char x, char y) {
                                                return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
                                            });
    });
    ResolveCollisions(entries);
    return entries;
}

// Moves every changing entry to a temporary name first, so no rename lands on an entry that has
// not moved yet, then to its new name; a target that exists all the same is left alone and the
// entry goes back to its old name.
void ApplyRenames(const std::string& folder, std::vector<RenameEntry>& entries)
{
    int counter = 0;
    for (RenameEntry& entry : entries) {
        if (entry.oldName == entry.newName)
            continue;
        std::string resolved;
        // The counter runs on across entries and skips any temporary name already present in the
        // folder.
        do {
            entry.temporary = folder + "~R83" + std::to_string(counter++) + ".TMP";
        } while (xk_DiskPath_Resolve(entry.temporary.c_str(), &resolved));
        if (xk_rename((folder + entry.oldName).c_str(), entry.temporary.c_str()) != 0)
            entry.temporary.clear();
    }
    // Starts only after the first loop has moved every changing entry, so a name given up by one
    // entry is free for another.
    for (RenameEntry& entry : entries) {
        if (entry.temporary.empty())
            continue;
        const std::string target = folder + entry.newName;
        std::string resolved;
        if (xk_DiskPath_Resolve(target.c_str(), &resolved) || xk_rename(entry.temporary.c_str(), target.c_str()) != 0)
            xk_rename(entry.temporary.c_str(), (folder + entry.oldName).c_str());
    }
}

}  // namespace

}  // namespace XK

char xk_FileName_Legalise(char c, int rule)
{
    // The signed value makes bytes 128 to 255 negative, so they fall below 32 together with the
    // real control characters.
    const signed char value = static_cast<signed char>(c);
    const bool control = value < 32;
    const bool upper = c >= 'A' && c <= 'Z';
    const bool lower = c >= 'a' && c <= 'z';
    const bool digit = c >= '0' && c <= '9';
    switch (rule) {
    case 0:
    case 5:
        if (lower)
            return static_cast<char>(c - 'a' + 'A');
        return upper || digit || c == '_' ? c : '_';
    case 1:
        if (lower)
            return static_cast<char>(c - 'a' + 'A');
        // The control test must come before strchr, which would otherwise find the string's
        // terminator for a zero byte. Under this rule "a-b" becomes "A-B"; under rule 0 it becomes
        // "A_B".
        return upper || digit || (!control && std::strchr("_@-^!$%&()#~", c)) ? c : '_';
    case 2:
        return control || c == ':' ? '_' : c;
    case 3:
    case 4:
    case 6:
    case 7:
        return control || std::strchr("*/:;?\\", c) ? '_' : c;
    default:
        return c;
    }
}

void xk_Rename83_Shorten(const char* name, int type, char* out, int size)
{
    // A type outside 0 to 3 falls back to type 0 here, whereas the folder and tree functions
    // refuse it.
    const std::string shortened = XK::Shorten(name, XK::kTypeRule[type < 0 || type > 3 ? 0 : type]);
    std::snprintf(out, size, "%s", shortened.c_str());
}

int xk_Rename83_Folder(const char* folder, int type, uint32_t flags)
{
    if (type < 0 || type > 3)
        return XK_RENAME83_BAD_TYPE;
    const std::string path = XK::WithSeparator(folder);
    // The names are collected before the change log is opened, so a newly created log is not among
    // them. A log from an earlier run is listed, but "CHANGE83.TXT" already fits and keeps its
    // name while open.
    std::vector<std::string> names;
    if (!XK::ListFolder(path, &names, false))
        return XK::ERR_FILE_NOT_FOUND;
    std::vector<XK::RenameEntry> entries = XK::MakeEntries(names, XK::kTypeRule[type]);

    if (XK::g_summary)
        xk_fprintf(XK::g_summary, "DIRECTORY: %s\n", path.c_str());
    XK::FileHandle* changes =
        (flags & XK_RENAME83_CHANGES) ? xk_File_Open((path + "CHANGE83.TXT").c_str(), "ab") : nullptr;
    for (const XK::RenameEntry& entry : entries) {
        // Ignores case, so a change of case alone is not logged; ApplyRenames compares exactly and
        // still carries it out.
        if (strcasecmp(entry.oldName.c_str(), entry.newName.c_str()) == 0)
            continue;
        if (XK::g_summary)
            xk_fprintf(XK::g_summary, "%32s changed to %s\n", entry.oldName.c_str(), entry.newName.c_str());
        if (changes)
            xk_fprintf(changes, "%s,%s\n", entry.oldName.c_str(), entry.newName.c_str());
    }
    XK::ApplyRenames(path, entries);
    if (XK::g_summary)
        xk_fprintf(XK::g_summary, "\n");
    if (changes)
        xk_fclose(changes);
    return 0;
}

int xk_Rename83_Tree(const char* folder, int type, uint32_t flags)
{
    if (type < 0 || type > 3)
        return XK_RENAME83_BAD_TYPE;
    bool ownsSummary = false;
    // Nested calls find the file already open, so they write to the same summary and leave closing
    // it to the call that opened it.
    if (!XK::g_summary && (flags & XK_RENAME83_SUMMARY)) {
        XK::g_summary = xk_File_Open(xk_UserDir_File("SUMMRY83.TXT").c_str(), "wt");
        ownsSummary = XK::g_summary != nullptr;
    }
    const std::string path = XK::WithSeparator(folder);
    int result = xk_Rename83_Folder(path.c_str(), type, flags);
    if (result == 0) {
        std::vector<std::string> folders;
        // Lists the folders again after the renaming, because the walk has to descend by their new
        // names. Results from subfolders are not passed up; the return value speaks for the top
        // folder alone.
        XK::ListFolder(path, &folders, true);
        for (const std::string& name : folders)
            xk_Rename83_Tree((path + name).c_str(), type, flags);
    }
    if (ownsSummary) {
        xk_fclose(XK::g_summary);
        XK::g_summary = nullptr;
    }
    return result;
}
