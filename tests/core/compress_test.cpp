/*
 * Checks unpacking of zip and 7z archives to disk and memory, writing of zip archives and MD5
 * digests of files. Archives come from standard tools when the result must agree with them, and
 * from build_zip or build_7z when an entry needs a name, mode, size or checksum those tools would
 * not write. Each test extracts into a temporary folder and then looks at the returned code and at
 * what is on disk, without following links. Where an entry points elsewhere, files outside the
 * target folder are checked to be unchanged.
 */
#include "FILE_compress.h"

#include "test_support.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <minizip/unzip.h>
#include <zlib.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

using halden_test::read_file;
using halden_test::run_command;
using halden_test::temp_dir;
using halden_test::write_file;

namespace {

// Wraps an errno value as the extraction functions report it, so a row can state its expected code
// directly.
err_code_t errno_err(int e) { return make_err(err_domain_errno, e); }

// ---------------------------------------------------------------------------
// A zip written byte by byte, stored entries only, so that a test can say
// exactly what each header announces.
struct raw_entry {
    // A std::string carries its length, so a name may even contain a NUL byte; build_zip writes it
    // unchecked.
    std::string name;
    std::string data;
    // The upper 16 bits hold the Unix mode, here a regular file with permissions 0644.
    uint32_t external_fa = 0100644u << 16;
    // The high byte 3 says the entry was made on Unix, which gives the upper half of external_fa
    // its meaning; the low byte 20 is format version 2.0.
    uint16_t made_by = (3 << 8) | 20;
    // Any value from 0 up replaces both size fields, while the bytes actually written remain those
    // of data.
    int64_t announced = -1; // uncompressed and compressed size, when not the data's
    bool bad_crc = false;
};

// Writes the low byte first, as zip requires. Bits above the lower 16 are dropped, so longer
// values have to go through put32.
void put16(std::string& s, uint32_t v)
{
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
}
void put32(std::string& s, uint32_t v)
{
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

// Hours start at bit 11, minutes at bit 5, and seconds are stored halved: 20480 + 640 + 15 =
// 21135. An odd second could not be held.
constexpr uint32_t k_dos_time = (10 << 11) | (20 << 5) | (30 / 2);          // 10:20:30
// Years count from 1980 and start at bit 9, months at bit 5: 20480 + 160 + 6 = 20646.
constexpr uint32_t k_dos_date = ((2020 - 1980) << 9) | (5 << 5) | 6;        // 2020-05-06

// Builds two strings side by side: out receives each local header with its data, central the
// matching directory record. The directory is then appended, followed by the end record that says
// where it starts. Names are not compared, so two entries may share one, as some tests need.
std::string build_zip(const std::vector<raw_entry>& entries)
{
    std::string out, central;
    for (const raw_entry& e : entries) {
        uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), uInt(e.data.size())));
        // XOR with a non-zero constant changes the value whatever it was, so the checksum is sure
        // to be wrong.
        if (e.bad_crc) crc ^= 0x5A5A5A5A;
        uint32_t size = e.announced >= 0 ? uint32_t(e.announced) : uint32_t(e.data.size());
        // Taken before the local header is appended, because the directory record must point to
        // the start of that header.
        uint32_t offset = uint32_t(out.size());
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, 0);
        // Method 0 means stored, so compressed and uncompressed size are the same number and it is
        // written twice below.
        put16(out, 0);
        put16(out, k_dos_time);
        put16(out, k_dos_date);
        put32(out, crc);
        put32(out, size);
        put32(out, size);
        put16(out, uint32_t(e.name.size()));
        put16(out, 0);
        out += e.name;
        out += e.data;

        put32(central, 0x02014b50);
        // From here on the record repeats the local header's values; a reader that compares the
        // two finds them in agreement even when the size or checksum is false.
        put16(central, e.made_by);
        put16(central, 20);
        put16(central, 0);
        put16(central, 0);
        put16(central, k_dos_time);
        put16(central, k_dos_date);
        put32(central, crc);
        put32(central, size);
        put32(central, size);
        put16(central, uint32_t(e.name.size()));
        // Four empty fields: extra data length, comment length, disk number and internal
        // attributes.
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put32(central, e.external_fa);
        put32(central, offset);
        central += e.name;
    }
    // Measured before the directory is appended, so it is the directory's own offset.
    uint32_t central_at = uint32_t(out.size());
    out += central;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    // The entry count appears twice, once for this disk and once for the whole archive.
    put16(out, uint32_t(entries.size()));
    put16(out, uint32_t(entries.size()));
    put32(out, uint32_t(central.size()));
    put32(out, central_at);
    put16(out, 0);
    return out;
}

// A zip keeps a symbolic link as an ordinary entry whose data is the target path; only the type
// bits 0120000 in the mode tell it from a file.
raw_entry link_entry(const std::string& name, const std::string& target)
{
    raw_entry e;
    e.name = name;
    e.data = target;
    e.external_fa = 0120777u << 16;
    return e;
}

// ---------------------------------------------------------------------------
// Trees on disk

struct stat lstat_of(const std::string& path)
{
    // Zeroed so that a failed lstat gives mode 0 and time 0 to the caller, not leftover memory.
    struct stat st = {};
    EXPECT_EQ(0, ::lstat(path.c_str(), &st)) << path;
    return st;
}

// Tells whether the name itself is taken: a link whose target is missing counts as existing.
bool exists_no_follow(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

void set_mtime(const std::string& path, time_t when)
{
    // Access and modification time both get whole seconds. utimes follows links, so this is meant
    // for regular files.
    struct timeval tv[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(0, ::utimes(path.c_str(), tv)) << path;
}

// A local time in whole even seconds, which a zip can hold exactly.
time_t local_time(int year, int month, int day, int hour, int minute, int second)
{
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // Lets mktime work out whether daylight saving applies on that date.
    t.tm_isdst = -1;
    return mktime(&t);
}

// The even second matters: zip stores seconds halved, and an odd one would not come back the same.
const time_t k_when = local_time(2021, 3, 4, 5, 6, 8);

// A small release-like tree: folders, modes, times, links, an empty file, a
// non-ASCII name, a long path.
void make_source_tree(const std::string& root)
{
    namespace fs = std::filesystem;
    // root must end in '/', as the names are simply appended to it.
    fs::create_directories(root + "a/deep/er/still");
    fs::create_directories(root + "bin");
    write_file(root + "a/b.txt", "the file b\n");
    // A long run that compresses well, with a different ending so that lost bytes at the end would
    // show.
    write_file(root + "a/deep/er/still/leaf.dat", std::string(100000, 'x') + "tail");
    write_file(root + "bin/run.sh", "#!/bin/sh\necho run\n");
    write_file(root + "secret.txt", "only mine");
    write_file(root + "empty.txt", "");
    write_file(root + "caf\xc3\xa9 r\xc3\xa9sum\xc3\xa9.txt", "accents");
    ::chmod((root + "bin/run.sh").c_str(), 0755);
    ::chmod((root + "secret.txt").c_str(), 0600);
    // The target is relative to the link's own folder, so a/c leads to a/b.txt. Both links must
    // come back as links and not as copies of what they lead to.
    ASSERT_EQ(0, ::symlink("b.txt", (root + "a/c").c_str()));
    ASSERT_EQ(0, ::symlink("a/deep", (root + "to_deep").c_str()));
    // Times are set after the writes, which would change them again. Doubling the name length
    // keeps the seconds even: "a/b.txt" has 7 characters and gets k_when + 14.
    for (const char* f : {"a/b.txt", "a/deep/er/still/leaf.dat", "bin/run.sh", "secret.txt",
                          "empty.txt", "caf\xc3\xa9 r\xc3\xa9sum\xc3\xa9.txt"})
        set_mtime(root + f, k_when + 2 * int(std::strlen(f)));
}

// The same names, kinds, contents and links (diff), and for every regular
// file the same permission bits and modification time.
void expect_same_tree(const std::string& want, const std::string& got, bool check_modes = true)
{
    // diff looks at both sides, so a file that exists only in got is noticed too. It does not
    // compare modes and times, which is why the loop follows.
    run_command("diff -r --no-dereference '" + want + "' '" + got + "'");
    namespace fs = std::filesystem;
    for (auto it = fs::recursive_directory_iterator(want); it != fs::recursive_directory_iterator(); ++it) {
        // is_regular_file follows links, so a link to a file would pass without the second test.
        if (!it->is_regular_file() || it->is_symlink()) continue;
        std::string rel = fs::relative(it->path(), want).string();
        SCOPED_TRACE(rel);
        struct stat a = lstat_of(it->path().string());
        // got needs its final '/', because rel is appended directly.
        struct stat b = lstat_of(got + rel);
        if (check_modes) {
            // The mask drops the file type and keeps the permissions with the set-id and sticky
            // bits.
            EXPECT_EQ(a.st_mode & 07777, b.st_mode & 07777);
        }
        EXPECT_EQ(a.st_mtime, b.st_mtime);
    }
}

// Works for text without a single quote of its own, which holds for the paths used here.
std::string shell_quote(const std::string& s) { return "'" + s + "'"; }

// A 7z written by libarchive, which keeps any name and link it is given.
struct sz_entry {
    std::string name;
    std::string data;
    std::string link = {}; // not empty: a symbolic link to this
};

void build_7z(const std::string& path, const std::vector<sz_entry>& entries)
{
    archive* a = archive_write_new();
    // libarchive needs the format chosen before the output is opened.
    ASSERT_EQ(ARCHIVE_OK, archive_write_set_format_7zip(a));
    ASSERT_EQ(ARCHIVE_OK, archive_write_open_filename(a, path.c_str()));
    for (const sz_entry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
        if (e.link.empty()) {
            archive_entry_set_filetype(entry, AE_IFREG);
            // The size has to be known before the header is written; libarchive accepts no more
            // data for the entry than announced.
            archive_entry_set_size(entry, la_int64_t(e.data.size()));
        } else {
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, e.link.c_str());
        }
        archive_entry_set_perm(entry, 0644);
        EXPECT_EQ(ARCHIVE_OK, archive_write_header(a, entry));
        if (!e.data.empty()) archive_write_data(a, e.data.data(), e.data.size());
        archive_entry_free(entry);
    }
    // Closing writes the archive's directory, so it is checked separately; an error there would be
    // lost in archive_write_free.
    EXPECT_EQ(ARCHIVE_OK, archive_write_close(a));
    archive_write_free(a);
}

} // namespace

// ---------------------------------------------------------------------------
// The memory block as a file

TEST(ZipMemFile, ReadsSeeksAndTellsOverTheBlock)
{
    const char block[] = "0123456789";
    // The array has 11 bytes with its terminating NUL; passing 10 keeps that NUL out of the
    // readable block.
    zip_mem_file m(block, 10);
    // The name and mode are of no use here, as the block is already in memory; the stream handed
    // back is the object itself.
    void* stream = m.zopen64_file(m.opaque, "", 0);
    EXPECT_EQ(&m, stream);
    char buf[16] = {};
    EXPECT_EQ(4u, m.zread_file(m.opaque, stream, buf, 4));
    EXPECT_EQ("0123", std::string(buf, 4));
    EXPECT_EQ(4u, m.ztell64_file(m.opaque, stream));

    struct row { const char* name; uint64_t offset; int origin; uint64_t want_pos; uLong want_read; };
    // Each row starts at position 4. Three from there is 7, which leaves 3 of the 10 bytes.
    // uint64_t(-4) relies on unsigned wrap-around: added to 10 it gives 6. A position past the end
    // is accepted, and reading there gives 0 bytes.
    const row rows[] = {
        {"from start", 2, ZLIB_FILEFUNC_SEEK_SET, 2, 8},
        {"from current", 3, ZLIB_FILEFUNC_SEEK_CUR, 7, 3},
        {"from end, backwards", uint64_t(-4), ZLIB_FILEFUNC_SEEK_END, 6, 4},
        {"past the end reads nothing", 50, ZLIB_FILEFUNC_SEEK_SET, 50, 0},
        {"at the end reads nothing", 0, ZLIB_FILEFUNC_SEEK_END, 10, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        m.position = 4;
        EXPECT_EQ(0, m.zseek64_file(m.opaque, stream, r.offset, r.origin));
        EXPECT_EQ(r.want_pos, m.ztell64_file(m.opaque, stream));
        // Asks for 16 bytes, more than any row has left, so the count returned is exactly what
        // remains.
        EXPECT_EQ(r.want_read, m.zread_file(m.opaque, stream, buf, sizeof buf));
    }
    m.position = 4;
    // The call still returns 0, so only the position shows that nothing moved.
    EXPECT_EQ(0, m.zseek64_file(m.opaque, stream, 1, 7)); // unknown origin: no move
    EXPECT_EQ(4u, m.ztell64_file(m.opaque, stream));
    EXPECT_EQ(0u, m.zwrite_file(m.opaque, stream, buf, 3));
    EXPECT_EQ(0, m.zerror_file(m.opaque, stream));
    EXPECT_EQ(0, m.zclose_file(m.opaque, stream));
}

// ---------------------------------------------------------------------------
// Archives made by other tools

TEST(ZipExtract, InfoZipTreeWithLinksModesAndTimes)
{
    temp_dir tmp;
    const std::string src = tmp / "src/", out_file = tmp / "out_file/", out_mem = tmp / "out_mem/";
    make_source_tree(src);
    std::filesystem::create_directories(out_file);
    std::filesystem::create_directories(out_mem);
    // -y stores links as links and does not pack what they point to. The archive is placed outside
    // the packed folder so that it does not take itself in.
    run_command("cd " + shell_quote(src) + " && zip -q -r -y ../tree.zip .");

    // With the last argument 0 the string is output only and receives the first entry's name.
    // Which entry comes first is up to zip, so the test asks just for a change.
    std::string first = "unset";
    EXPECT_EQ(err_ok, zip_to_file(tmp / "tree.zip", out_file, &first, 0));
    expect_same_tree(src, out_file);
    EXPECT_NE("unset", first);

    const std::string bytes = read_file(tmp / "tree.zip");
    EXPECT_EQ(err_ok, mem_to_file(bytes.data(), bytes.size(), out_mem, nullptr, 0));
    expect_same_tree(src, out_mem);

    // extracting again over the same tree replaces everything in place
    EXPECT_EQ(err_ok, zip_to_file(tmp / "tree.zip", out_file, nullptr, 0));
    expect_same_tree(src, out_file);
}

TEST(ZipExtract, LeavesOutMacResourceFolders)
{
    temp_dir tmp;
    const std::string src = tmp / "src/";
    std::filesystem::create_directories(src + "__MACOSX/app");
    std::filesystem::create_directories(src + "app");
    write_file(src + "app/readme.txt", "hello");
    write_file(src + "__MACOSX/app/._readme.txt", "fork");
    // Not inside the folder, yet it must be left out too: the names are matched by how they begin.
    write_file(src + "__MACOSX_top.txt", "also a resource by its name");
    run_command("cd " + shell_quote(src) + " && zip -q -r ../mac.zip .");

    std::filesystem::create_directories(tmp / "out");
    // Entries left out do not count as errors.
    EXPECT_EQ(err_ok, zip_to_file(tmp / "mac.zip", tmp / "out/", nullptr, 0));
    EXPECT_EQ("hello", read_file(tmp / "out/app/readme.txt"));
    EXPECT_FALSE(exists_no_follow(tmp / "out/__MACOSX"));
    EXPECT_FALSE(exists_no_follow(tmp / "out/__MACOSX_top.txt"));
}

TEST(ZipExtract, PythonZipfileAttributesAndMissingFolders)
{
    temp_dir tmp;
    // no folder entries; one entry made on a system without Unix modes, one
    // executable
    write_file(tmp / "make.py",
               "import sys, zipfile\n"
               "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
               "def add(name, data, attr, system):\n"
               "    i = zipfile.ZipInfo(name, (2020, 5, 6, 10, 20, 30))\n"
               "    i.external_attr = attr\n"
               "    i.create_system = system\n"
               "    i.compress_type = zipfile.ZIP_DEFLATED\n"
               "    z.writestr(i, data)\n"
               "add('x/y/tool', b'#!/bin/sh\\n' * 1000, 0o100750 << 16, 3)\n"
               "add('x/dos.txt', b'from dos', 0x20, 0)\n"
               "z.close()\n");
    // Neither "x/" nor "x/y/" has an entry, so extraction has to create both folders for the files
    // below them.
    run_command("python3 " + shell_quote(tmp / "make.py") + " " + shell_quote(tmp / "py.zip"));
    std::filesystem::create_directories(tmp / "out");
    ASSERT_EQ(err_ok, zip_to_file(tmp / "py.zip", tmp / "out/", nullptr, 0));

    const time_t stored = local_time(2020, 5, 6, 10, 20, 30);
    // umask can only be read by setting it, so the old value is put back at once.
    mode_t mask = umask(0);
    umask(mask);
    struct row { const char* name; const char* path; mode_t mode; };
    // With a umask of 022 the second file would get 0666 & ~022 = 0644. Its 0x20 attribute comes
    // from system 0 and must not be taken for a Unix mode.
    const row rows[] = {
        {"unix mode and time", "x/y/tool", 0750},
        {"no unix mode keeps the default but gets the time", "x/dos.txt", 0666 & ~mask},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        struct stat st = lstat_of(tmp / "out/" + r.path);
        EXPECT_EQ(r.mode, st.st_mode & 07777);
        EXPECT_EQ(stored, st.st_mtime);
    }
    EXPECT_EQ("from dos", read_file(tmp / "out/x/dos.txt"));
}

// Whatever mode an entry carries, what lands is its owner's to read and
// replace and nobody else's to write, never set-id; and only the link type
// as a whole makes a link.
TEST(ZipExtract, HostileModesAreTamed)
{
    // The installed mode keeps the entry's permissions, adds read and write for the owner, and
    // removes write for the others and the set-id bits: 06777 becomes 0755, 0664 becomes 0644, and
    // 0200 becomes 0600.
    struct row {
        const char* name;
        uint32_t mode;
        mode_t installed;
    } rows[] = {
        {"mode 0000", 0100000, 0600},
        {"write only", 0100200, 0600},
        {"world-writable set-id", 0106777, 0755},
        {"group-writable", 0100664, 0644},
        {"a type that is no link", 0160644, 0644},
    };
    temp_dir tmp;
    std::vector<raw_entry> entries;
    for (const row& r : rows) entries.push_back({r.name, std::string("data of ") + r.name, r.mode << 16});
    const std::string zip = build_zip(entries);
    ASSERT_EQ(err_ok, mem_to_file(zip.data(), zip.size(), tmp.path(), nullptr, 0));
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const struct stat st = lstat_of(tmp / r.name);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(r.installed, st.st_mode & 07777);
        EXPECT_EQ(std::string("data of ") + r.name, read_file(tmp / r.name));
    }
    EXPECT_TRUE(zip_mode_is_link(0120777));
    // 0160000 contains all bits of the link type 0120000, so the type must be compared as a whole;
    // testing the link bits alone would take this for a link.
    EXPECT_FALSE(zip_mode_is_link(0160644));
    EXPECT_FALSE(zip_mode_is_link(0100755));
}

TEST(ZipExtract, RenameFirstAndNameOut)
{
    temp_dir tmp;
    std::string zip = build_zip({{"stored/name.txt", "payload"}, {"second.txt", "two"}});
    std::string name = "renamed.txt";
    // The flag 1 turns the string into input as well: it gives the first entry's name on disk and
    // then receives the stored name. The second entry keeps its own.
    EXPECT_EQ(err_ok, mem_to_file(zip.data(), zip.size(), tmp.path(), &name, 1));
    EXPECT_EQ("stored/name.txt", name);
    EXPECT_EQ("payload", read_file(tmp / "renamed.txt"));
    EXPECT_EQ("two", read_file(tmp / "second.txt"));
    // The parent folder follows from the new name, so the stored one must not be created.
    EXPECT_FALSE(exists_no_follow(tmp / "stored"));

    // the first entry's name comes back even when a later entry fails
    raw_entry broken{"broken.bin", "data"};
    broken.bad_crc = true;
    zip = build_zip({{"first.txt", "1"}, broken});
    name.clear();
    // The first entry stays on disk although the run ends with an error; extraction does not undo
    // finished files.
    EXPECT_EQ(make_err(err_domain_zip, UNZ_CRCERROR), mem_to_file(zip.data(), zip.size(), tmp.path(), &name, 0));
    EXPECT_EQ("first.txt", name);
    EXPECT_EQ("1", read_file(tmp / "first.txt"));
}

// A name rename_first puts in place of the stored one is refused like a
// stored one, and the log names the name that was refused.
TEST(ArchiveExtract, ARefusedRenameIsLoggedByItsOwnName)
{
    struct row {
        const char* name;
        // Gives both formats the same call, so that one loop can check the file system and the log
        // for each.
        std::function<err_code_t(const std::string& folder, std::string* rename)> extract;
        const char* logged;
    };
    const std::string zip = build_zip({{"stored.txt", "payload"}});
    const row rows[] = {
        {"zip",
         [&](const std::string& folder, std::string* rename) {
             return mem_to_file(zip.data(), zip.size(), folder, rename, 1);
         },
         "Skipped the zip entry \"../renamed.txt\""},
        {"7z",
         [](const std::string& folder, std::string* rename) {
             temp_dir src;
             build_7z(src / "one.7z", {{"stored.txt", "payload"}});
             return p7z_to_file(src / "one.7z", folder, rename, 1);
         },
         "Skipped the 7z entry \"../renamed.txt\""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        halden_test::log_file log;
        temp_dir tmp;
        // One level below tmp, so that "../renamed.txt" would land in tmp, where the test can look
        // for it.
        const std::string out = tmp / "out/";
        std::filesystem::create_directories(out);
        std::string rename = "../renamed.txt";
        // A refused name is skipped and the run still succeeds, which leaves the log as the only
        // sign of it.
        EXPECT_EQ(err_ok, r.extract(out, &rename));
        EXPECT_FALSE(exists_no_follow(tmp / "renamed.txt"));
        EXPECT_FALSE(exists_no_follow(out + "stored.txt"));
        EXPECT_NE(std::string::npos, log.text().find(r.logged)) << log.text();
        EXPECT_EQ(std::string::npos, log.text().find("entry \"stored.txt\"")) << log.text();
    }
}

TEST(ZipExtract, FolderFileAndLinkFromTheirEntries)
{
    temp_dir tmp;
    raw_entry folder{"a/", "", 040755u << 16};
    raw_entry file{"a/b.txt", "bee", 0100640u << 16};
    raw_entry bare{"a/bare.txt", "no attributes", 0};
    std::string zip = build_zip({folder, file, link_entry("a/c", "b.txt"), bare});
    // The entries are dated 2020, so a file time not earlier than this shows that the stored date
    // was not applied to the bare entry.
    const time_t before = time(nullptr);
    ASSERT_EQ(err_ok, mem_to_file(zip.data(), zip.size(), tmp.path(), nullptr, 0));
    // no attributes at all: a plain new file, mode and time of its own
    mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(0666 & ~mask, lstat_of(tmp / "a/bare.txt").st_mode & 07777);
    EXPECT_GE(lstat_of(tmp / "a/bare.txt").st_mtime, before);
    EXPECT_TRUE(std::filesystem::is_directory(tmp / "a"));
    struct stat st = lstat_of(tmp / "a/b.txt");
    EXPECT_EQ(0640u, st.st_mode & 07777);
    EXPECT_EQ(local_time(2020, 5, 6, 10, 20, 30), st.st_mtime);
    char target[64] = {};
    // readlink returns the length and adds no terminator; the zeroed array supplies it for the
    // string comparison.
    ASSERT_EQ(5, ::readlink((tmp / "a/c").c_str(), target, sizeof target));
    EXPECT_STREQ("b.txt", target);
    // Read through the link, so this also shows that a/c leads to a/b.txt.
    EXPECT_EQ("bee", read_file(tmp / "a/c"));
}

// ---------------------------------------------------------------------------
// Hostile archives

TEST(ZipExtract, HostileArchivesAreRefusedOrContained)
{
    struct row {
        const char* name;
        std::vector<raw_entry> entries;
        err_code_t want;
        std::vector<std::string> present; // relative to the target folder
        std::vector<std::string> absent;
    };
    temp_dir outside_dir; // what an attack would reach
    const std::string outside = outside_dir.path();
    const std::string victim = outside + "victim.txt";

    // Extraction may create a link that points outside, but must not pass through one. For
    // "lnk/x.txt" the link stands where a folder is needed, which gives ENOTDIR. A file entry at
    // the link's own name replaces the link and leaves the target alone. The explicit length 8 in
    // the NUL row keeps the bytes after the NUL in the name.
    const std::vector<row> rows = {
        {"traversal and absolute names are skipped",
         {{"../up.txt", "x"}, {"/" + outside + "abs.txt", "x"}, {"a/../../up2.txt", "x"},
          {"ok/./fine.txt", "fine"}},
         err_ok, {"ok/fine.txt"}, {}},
        {"a link then a write through it",
         {link_entry("lnk", outside), {"lnk/x.txt", "planted"}},
         errno_err(ENOTDIR), {"lnk"}, {}},
        {"a link to a file then a file of the same name",
         {link_entry("f", victim), {"f", "replaced"}},
         err_ok, {"f"}, {}},
        {"a link then a folder of the same name",
         {link_entry("d", outside), {"d/", ""}, {"d/inner.txt", "planted"}},
         errno_err(ENOTDIR), {"d"}, {}},
        {"a file then a write below it", {{"plain", "p"}, {"plain/x.txt", "x"}},
         errno_err(ENOTDIR), {"plain"}, {}},
        {"a name with a NUL byte", {{std::string("nul\0../x", 8), "x"}, {"after.txt", "a"}},
         err_ok, {"after.txt"}, {"nul"}},
        {"a huge announced size",
         {[] { raw_entry e{"big.bin", "tiny"}; e.announced = 0xFFFFFF00; return e; }()},
         zip_err_short_read, {}, {"big.bin"}},
        // the reader runs off the block: a damaged stream, which gives the
        // reader's own code, as in the installer's decompressor
        {"an announced size beyond the data",
         {[] { raw_entry e{"short.bin", "tiny"}; e.announced = 1 << 30; return e; }()},
         make_err(err_domain_zip, UNZ_ERRNO), {}, {"short.bin"}},
        {"a CRC mismatch",
         {[] { raw_entry e{"crc.bin", "data"}; e.bad_crc = true; return e; }()},
         make_err(err_domain_zip, UNZ_CRCERROR), {}, {"crc.bin"}},
        {"a CRC mismatch over a file already there",
         {[] { raw_entry e{"kept.txt", "damaged"}; e.bad_crc = true; return e; }()},
         make_err(err_domain_zip, UNZ_CRCERROR), {"kept.txt"}, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        temp_dir out;
        // Written anew for each row, so a change made by one row cannot hide in the next.
        write_file(victim, "original");
        // Present in every row's folder; the last row's damaged entry has the same name and must
        // not harm it.
        write_file(out / "kept.txt", "whole");
        std::string zip = build_zip(r.entries);
        EXPECT_EQ(r.want, mem_to_file(zip.data(), zip.size(), out.path(), nullptr, 0));
        for (const std::string& p : r.present) EXPECT_TRUE(exists_no_follow(out / p)) << p;
        for (const std::string& p : r.absent) EXPECT_FALSE(exists_no_follow(out / p)) << p;
        EXPECT_EQ("whole", read_file(out / "kept.txt")) << "a damaged entry leaves the old file whole";
        // Data goes to a part file before it gets its final name. rfind from 0 returns 0 just for
        // names that begin with the prefix, so a part file left behind fails here.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(out.path()))
            EXPECT_NE(0u, entry.path().filename().string().rfind(".halden-part-", 0)) << entry.path();
        EXPECT_EQ("original", read_file(victim));
        EXPECT_FALSE(exists_no_follow(outside + "x.txt"));
        EXPECT_FALSE(exists_no_follow(outside + "abs.txt"));
        EXPECT_FALSE(exists_no_follow(outside + "inner.txt"));
        // The target's parent is shared by other temporary folders, so these two names are checked
        // one by one.
        EXPECT_FALSE(exists_no_follow(out.path() + "../up.txt"));
        EXPECT_FALSE(exists_no_follow(out.path() + "../up2.txt"));
    }
}

// The write runs out of room half-way (a file-size limit in a child): the
// file already at the entry's name stays whole and no part file remains.
TEST(ZipExtract, AWriteThatFailsKeepsTheOldFileWhole)
{
    temp_dir out;
    write_file(out / "big.bin", "the old, complete file");
    // One mebibyte of data against a limit of 4096 bytes makes sure that writing starts and then
    // fails.
    const std::string zip = build_zip({{"big.bin", std::string(1 << 20, 'z')}});
    // A lowered hard limit cannot normally be raised again, so it is set in a child and the test
    // process stays unlimited.
    const err_code_t e = halden_test::in_child(
        [] {
            // The signal's default action would kill the child; ignored, it lets the write fail
            // with EFBIG, which can be reported as a code.
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit lim = {4096, 4096};
            return setrlimit(RLIMIT_FSIZE, &lim) == 0;
        },
        [&] { return mem_to_file(zip.data(), zip.size(), out.path(), nullptr, 0); });
    // Separates a child that never got to the extraction from an extraction that returned an
    // error.
    ASSERT_FALSE(halden_test::child_could_not_run(e));
    EXPECT_EQ(errno_err(EFBIG), e) << error_str(e);
    EXPECT_EQ("the old, complete file", read_file(out / "big.bin").substr(0, 64)); // a short report
    for (const auto& entry : std::filesystem::directory_iterator(out.path()))
        EXPECT_EQ("big.bin", entry.path().filename().string());
}

TEST(ZipExtract, LinksAlreadyOnDiskAreNeverWrittenThrough)
{
    temp_dir tmp, outside;
    write_file(outside / "victim.txt", "original");
    ASSERT_EQ(0, ::symlink(outside.path().c_str(), (tmp / "pre").c_str()));
    ASSERT_EQ(0, ::symlink((outside / "victim.txt").c_str(), (tmp / "same.txt").c_str()));

    // same.txt comes first because the second entry ends the run; in the other order it would not
    // be replaced.
    std::string zip = build_zip({{"same.txt", "new"}, {"pre/x.txt", "planted"}});
    EXPECT_EQ(errno_err(ENOTDIR), mem_to_file(zip.data(), zip.size(), tmp.path(), nullptr, 0));
    EXPECT_EQ("original", read_file(outside / "victim.txt"));
    EXPECT_FALSE(exists_no_follow(outside / "x.txt"));
    // the link in the way of a file entry is replaced by the file
    EXPECT_TRUE(S_ISREG(lstat_of(tmp / "same.txt").st_mode));
    EXPECT_EQ("new", read_file(tmp / "same.txt"));
}

TEST(ZipExtract, DamagedArchivesGiveCodes)
{
    temp_dir tmp;
    const std::string good = build_zip({{"a.txt", std::string(5000, 'a')}, {"b.txt", "bee"}});
    struct row { const char* name; std::string bytes; err_code_t want; };
    // The archive has 5197 bytes, so the half ends inside the data of a.txt, before the directory.
    // Overwriting 40 bytes covers the 30-byte header, the 5-byte name and 5 bytes of data; the
    // directory is intact, so the archive opens and the error appears only at the entry.
    const row rows[] = {
        {"garbage", std::string(300, '\x5A'), zip_err_open_failed},
        {"empty block", "", zip_err_open_failed},
        {"cut before the directory", good.substr(0, good.size() / 2), zip_err_open_failed},
        {"header of the first entry overwritten",
         std::string(40, '\0') + good.substr(40), make_err(err_domain_zip, UNZ_BADZIPFILE)},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        temp_dir out;
        EXPECT_EQ(r.want, mem_to_file(r.bytes.data(), r.bytes.size(), out.path(), nullptr, 0));
    }
    EXPECT_EQ(zip_err_open_failed, zip_to_file(tmp / "missing.zip", tmp.path(), nullptr, 0));
    // the zip library cannot open an archive without entries
    std::string empty = build_zip({});
    // No entries therefore gives the same code as a file that is no zip at all.
    EXPECT_EQ(zip_err_open_failed, mem_to_file(empty.data(), empty.size(), tmp.path(), nullptr, 0));
    // a target folder that does not exist
    EXPECT_EQ(errno_err(ENOENT), mem_to_file(good.data(), good.size(), tmp / "none/", nullptr, 0));
}

// An entry's time is its local calendar date as mktime reads it, in zones
// with daylight saving too; in the hour an autumn change repeats, either
// instant. The installer's disk writer dates its files by the same function.
TEST(ZipExtract, EntryDatesAroundChangesOfClocks)
{
    const char* const old_tz = getenv("TZ");
    // Copied because setenv may invalidate the pointer from getenv. From here on old_tz serves
    // only to tell an unset variable from an empty one.
    const std::string kept = old_tz ? old_tz : "";
    struct row {
        const char* name;
        int32_t date[6]; // seconds, minutes, hours, day, month 0..11, year
        bool repeated = false;
    } rows[] = {
        {"summer", {30, 15, 12, 14, 6, 2021}},
        {"winter", {4, 40, 8, 3, 0, 2021}},
        {"in the hour the spring change skips", {0, 30, 2, 28, 2, 2021}},
        {"in the hour the autumn change repeats", {0, 30, 2, 31, 9, 2021}, true},
        {"the last seconds of a leap year", {58, 59, 23, 31, 11, 2020}},
    };
    temp_dir tmp;
    // The script takes months from 1 to 12, while the rows count from 0, hence the + 1. The
    // seconds are even, so the archive holds them exactly.
    std::string script = "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w')\n";
    for (const row& r : rows)
        script += "z.writestr(zipfile.ZipInfo('" + std::string(r.name) + "', (" + std::to_string(r.date[5]) + ", " +
                  std::to_string(r.date[4] + 1) + ", " + std::to_string(r.date[3]) + ", " +
                  std::to_string(r.date[2]) + ", " + std::to_string(r.date[1]) + ", " +
                  std::to_string(r.date[0]) + ")), b'x')\n";
    write_file(tmp / "make.py", script + "z.close()\n");
    run_command("python3 " + shell_quote(tmp / "make.py") + " " + shell_quote(tmp / "dates.zip"));
    // The first zone loses the hour after 02:00 in spring and repeats it in autumn, the second
    // never changes, and the third changes by half an hour in the opposite seasons.
    for (const char* zone : {"CET-1CEST,M3.5.0,M10.5.0/3", "UTC0", "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0"}) {
        SCOPED_TRACE(zone);
        setenv("TZ", zone, 1);
        // localtime_r need not notice a changed TZ by itself.
        tzset();
        temp_dir out;
        // The archive is the same for each zone: a zip date holds calendar fields without a zone,
        // so the resulting instant depends on TZ at extraction.
        ASSERT_EQ(err_ok, zip_to_file(tmp / "dates.zip", out.path(), nullptr, 0));
        for (const row& r : rows) {
            SCOPED_TRACE(r.name);
            const time_t got = lstat_of(out / r.name).st_mtime;
            EXPECT_EQ(zip_date_to_time(r.date), got);
            struct tm shown {};
            localtime_r(&got, &shown);
            // A repeated 02:30 belongs to two instants an hour apart. Both show 2 * 60 + 30 = 150
            // minutes on the clock, so comparing that accepts either.
            if (r.repeated)
                EXPECT_EQ(r.date[2] * 60 + r.date[1], shown.tm_hour * 60 + shown.tm_min);
            else
                EXPECT_EQ(local_time(r.date[5], r.date[4] + 1, r.date[3], r.date[2], r.date[1], r.date[0]), got);
        }
    }
    // Later tests in the process use local time too, so the zone is put back.
    if (old_tz) setenv("TZ", kept.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

// The name an entry carries for a path, which the archive writer gives and
// the installer's decompressor looks for: one final '/' passed over, as a
// name ending in '/' is a folder's.
TEST(ZipEntryName, LastNameWithoutAFinalSlash)
{
    // Only one '/' is passed over: "a//" is read as "a/", and what follows its last slash is
    // empty.
    const std::pair<const char*, const char*> rows[] = {
        {"a/b/c.txt", "c.txt"}, {"c.txt", "c.txt"}, {"a/b/", "b"}, {"a/", "a"}, {"ab/", "ab"},
        {"/", ""},              {"", ""},           {"/x", "x"},  {"a//", ""},
    };
    for (const auto& [path, name] : rows) {
        SCOPED_TRACE(path);
        EXPECT_EQ(name, zip_entry_name(path));
    }
}

TEST(ZipExtract, LongEntryNamesAreKeptWhole)
{
    temp_dir tmp;
    std::string name;
    // Ten names of 8 characters and twenty of 9 make 260, and the file name adds 204, so the path
    // has 464. No single part is longer than 204, which common file systems accept.
    for (int i = 0; i < 30; ++i) name += "folder" + std::to_string(i) + "/";
    name += std::string(200, 'n') + ".txt";
    ASSERT_GT(name.size(), 400u);
    std::string zip = build_zip({{name, "deep"}});
    ASSERT_EQ(err_ok, mem_to_file(zip.data(), zip.size(), tmp.path(), nullptr, 0));
    EXPECT_EQ("deep", read_file(tmp / name));
}

// ---------------------------------------------------------------------------
// Writing

TEST(ZipWrite, ArchivesPassTheStandardToolsAndRoundTrip)
{
    temp_dir tmp;
    const std::string src = tmp / "src/";
    make_source_tree(src);

    ASSERT_EQ(err_ok, file_to_zip(src + "bin/run.sh", tmp / "one.zip"));
    run_command("unzip -tq " + shell_quote(tmp / "one.zip"));
    std::string listing = run_command("zipinfo " + shell_quote(tmp / "one.zip"));
    EXPECT_NE(std::string::npos, listing.find("-rwxr-xr-x")) << listing;
    // The blank before the name shows that the entry is stored without its folders.
    EXPECT_NE(std::string::npos, listing.find(" run.sh")) << listing;

    // to_deep is a link to a folder and is given with a final '/'; it must still be stored as the
    // link itself. a/c is stored as a link too.
    const std::vector<std::string> paths = {src + "a/b.txt", src + "a/c", src + "secret.txt",
                                            src + "empty.txt", src + "to_deep/"};
    ASSERT_EQ(err_ok, file_to_zip(paths, tmp / "list.zip"));
    run_command("unzip -tq " + shell_quote(tmp / "list.zip"));
    listing = run_command("zipinfo " + shell_quote(tmp / "list.zip"));
    // Links are recorded with permissions 0755, files with their own.
    EXPECT_NE(std::string::npos, listing.find("lrwxr-xr-x")) << listing;
    EXPECT_NE(std::string::npos, listing.find("-rw-------")) << listing;

    // what we write, we read back the same; and unzip agrees on the links
    const std::string back = tmp / "back/", theirs = tmp / "theirs/";
    // zip_to_file needs its target folder to exist, while unzip -d creates the other one.
    std::filesystem::create_directories(back);
    ASSERT_EQ(err_ok, zip_to_file(tmp / "list.zip", back, nullptr, 0));
    run_command("unzip -q " + shell_quote(tmp / "list.zip") + " -d " + shell_quote(theirs));
    run_command("diff -r --no-dereference " + shell_quote(back) + " " + shell_quote(theirs));
    EXPECT_EQ("the file b\n", read_file(back + "b.txt"));
    EXPECT_EQ(0600u, lstat_of(back + "secret.txt").st_mode & 07777);
    // Equal only because make_source_tree chose an even second for this file.
    EXPECT_EQ(lstat_of(src + "secret.txt").st_mtime, lstat_of(back + "secret.txt").st_mtime);
    char target[64] = {};
    EXPECT_EQ(5, ::readlink((back + "c").c_str(), target, sizeof target));
    EXPECT_STREQ("b.txt", target);
    EXPECT_TRUE(S_ISLNK(lstat_of(back + "to_deep").st_mode));
}

TEST(ZipWrite, FailuresAreReportedAndLeaveNoArchive)
{
    temp_dir tmp;
    write_file(tmp / "f.txt", "f");
    EXPECT_EQ(errno_err(ENOENT), file_to_zip(tmp / "missing.txt", tmp / "a.zip"));
    EXPECT_FALSE(exists_no_follow(tmp / "a.zip"));
    EXPECT_EQ(zip_err_create_failed, file_to_zip(tmp / "f.txt", tmp / "no/such/b.zip"));
    EXPECT_EQ(zip_err_create_failed,
              file_to_zip(std::vector<std::string>{tmp / "f.txt"}, tmp / "no/such/c.zip"));
    // f.txt comes before the missing file, so an archive may already have been begun; it must not
    // be left behind half filled.
    EXPECT_EQ(errno_err(ENOENT),
              file_to_zip(std::vector<std::string>{tmp / "f.txt", tmp / "gone.txt"}, tmp / "d.zip"));
    EXPECT_FALSE(exists_no_follow(tmp / "d.zip"));
    // A plain folder is refused as a list member, unlike a link to one.
    EXPECT_EQ(errno_err(EISDIR), file_to_zip(std::vector<std::string>{tmp.path()}, tmp / "e.zip"));
}

// ---------------------------------------------------------------------------
// 7z

TEST(P7zExtract, TreeMadeBy7zWithLinksModesAndTimes)
{
    temp_dir tmp;
    const std::string src = tmp / "src/", out = tmp / "out/";
    make_source_tree(src);
    std::filesystem::create_directories(out);
    run_command("cd " + shell_quote(src) + " && 7z a -bd -y ../tree.7z . > /dev/null");

    std::string last;
    ASSERT_EQ(err_ok, p7z_to_file(tmp / "tree.7z", out, &last, 0));
    expect_same_tree(src, out);
    // Unlike in the zip functions, the string receives a path on disk and not the name stored in
    // the archive.
    EXPECT_EQ(0u, last.rfind(out, 0)) << last; // a full path inside out
}

TEST(P7zExtract, OneEntryIntoMemory)
{
    temp_dir tmp;
    std::string data;
    for (int i = 0; i < 20000; ++i) data += std::to_string(i * 7919) + ",";
    write_file(tmp / "data.csv", data);
    write_file(tmp / "other.txt", "other");
    run_command("cd " + shell_quote(tmp.path()) + " && 7z a -bd one.7z data.csv > /dev/null" +
                " && 7z a -bd two.7z data.csv other.txt > /dev/null");

    // Both pointers start out as an invalid non-null value, so a call that left them untouched
    // would be noticed.
    char* begin = reinterpret_cast<char*>(1);
    char* end = begin;
    ASSERT_EQ(err_ok, p7z_to_mem(tmp / "one.7z", begin, end));
    ASSERT_NE(nullptr, begin);
    EXPECT_EQ(data, std::string(begin, end));
    // The block belongs to the caller and has to be released with free.
    std::free(begin);

    struct row { const char* name; std::string path; err_code_t want; };
    write_file(tmp / "not.7z", "this is not an archive at all");
    // Only an archive with exactly one entry can be read into memory, as there is no argument to
    // choose one.
    const row rows[] = {
        {"two entries", tmp / "two.7z", zip_err_open_failed},
        {"not a 7z archive", tmp / "not.7z", zip_err_open_failed},
        {"missing file", tmp / "missing.7z", errno_err(ENOENT)},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // Set again for each row, because a failed call has to null both pointers and not just
        // leave them.
        begin = end = reinterpret_cast<char*>(1);
        EXPECT_EQ(r.want, p7z_to_mem(r.path, begin, end));
        EXPECT_EQ(nullptr, begin);
        EXPECT_EQ(nullptr, end);
    }
}

TEST(P7zExtract, DamagedArchivesGiveCodes)
{
    temp_dir tmp;
    std::string data(200000, '\0');
    // Noise hardly compresses, so the packed archive stays large and a position a third of the way
    // in falls within the data.
    for (size_t i = 0; i < data.size(); ++i) data[i] = char((i * 2654435761u) >> 13);
    write_file(tmp / "noise.bin", data);
    run_command("cd " + shell_quote(tmp.path()) + " && 7z a -bd -mx=1 packed.7z noise.bin > /dev/null" +
                " && 7z a -bd -mx=0 stored.7z noise.bin > /dev/null");
    const std::string packed = read_file(tmp / "packed.7z");
    const std::string stored = read_file(tmp / "stored.7z");
    // Takes its own copy, so the rows do not affect each other. XOR with 0x55 always changes the
    // byte.
    auto flip = [](std::string s, size_t at) { s[at] ^= 0x55; return s; };

    struct row { const char* name; std::string bytes; err_code_t want; };
    // Damaged packed data can already upset the decoder, while stored bytes have nothing to decode
    // and only the checksum shows the change, hence two codes. A 7z keeps its header at the end,
    // so half a file, or a change 10 bytes before the end, fails at opening.
    const row rows[] = {
        {"packed data damaged", flip(packed, packed.size() / 3), make_err(err_domain_7z, 1)},
        {"stored data damaged", flip(stored, 1000), make_err(err_domain_7z, 3)},
        {"cut in half", packed.substr(0, packed.size() / 2), zip_err_open_failed},
        {"header damaged", flip(packed, packed.size() - 10), zip_err_open_failed},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        write_file(tmp / "bad.7z", r.bytes);
        char* begin = nullptr;
        char* end = nullptr;
        EXPECT_EQ(r.want, p7z_to_mem(tmp / "bad.7z", begin, end));
        EXPECT_EQ(nullptr, begin);
        temp_dir out;
        // The same damage has to give the same code on both routes, and on disk no file may appear
        // under the entry's name.
        EXPECT_EQ(r.want, p7z_to_file(tmp / "bad.7z", out.path(), nullptr, 0));
        EXPECT_FALSE(exists_no_follow(out / "noise.bin"));
    }
}

TEST(P7zExtract, HostileNamesAndLinksAreRefusedOrContained)
{
    temp_dir outside;
    const std::string victim = outside / "victim.txt";
    struct row {
        const char* name;
        std::vector<sz_entry> entries;
        err_code_t want;
        std::vector<std::string> present;
    };
    // The same rules as for zip: names that leave the folder are skipped without an error, a link
    // may be created but not passed through, and a later file replaces a link of its name.
    const std::vector<row> rows = {
        {"traversal and absolute names are skipped",
         {{"../up.txt", "x"}, {outside / "abs.txt", "x"}, {"a/../../up2.txt", "x"}, {"ok.txt", "ok"}},
         err_ok, {"ok.txt"}},
        {"a link then a write through it",
         {{"lnk", "", outside.path()}, {"lnk/x.txt", "planted"}}, errno_err(ENOTDIR), {"lnk"}},
        {"a link to a file then a file of the same name",
         {{"f", "", victim}, {"f", "replaced"}}, err_ok, {"f"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        temp_dir tmp;
        write_file(victim, "original");
        build_7z(tmp / "h.7z", r.entries);
        // A folder below tmp, so that "../up.txt" would land in tmp and be found by the checks at
        // the end.
        const std::string out = tmp / "out/";
        std::filesystem::create_directories(out);
        EXPECT_EQ(r.want, p7z_to_file(tmp / "h.7z", out, nullptr, 0));
        for (const std::string& p : r.present) EXPECT_TRUE(exists_no_follow(out + p)) << p;
        EXPECT_EQ("original", read_file(victim));
        EXPECT_FALSE(exists_no_follow(outside / "x.txt"));
        EXPECT_FALSE(exists_no_follow(outside / "abs.txt"));
        EXPECT_FALSE(exists_no_follow(tmp / "up.txt"));
        EXPECT_FALSE(exists_no_follow(tmp / "up2.txt"));
    }
}

// ---------------------------------------------------------------------------
// File digests

TEST(FileMd5, DigestsMatchMd5sum)
{
    temp_dir tmp;
    std::string big;
    // The numbers add up to 488890 digits, far more than MD5's 64-byte block, while the first two
    // rows fit into one block.
    for (int i = 0; i < 100000; ++i) big += std::to_string(i);
    struct row { const char* name; std::string bytes; };
    const row rows[] = {{"empty", ""}, {"abc", "abc"}, {"several blocks", big}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        write_file(tmp / "f", r.bytes);
        std::string hex = "unset";
        ASSERT_EQ(err_ok, calc_file_md5(tmp / "f", hex));
        // md5sum prints 32 hexadecimal digits and then the file name, so only the digits are
        // compared; they are lower case, and hex must be too.
        EXPECT_EQ(run_command("md5sum " + shell_quote(tmp / "f")).substr(0, 32), hex);
    }
    std::string hex = "unset";
    EXPECT_EQ(md5_err_unreadable, calc_file_md5(tmp / "missing", hex));
    // Fixes the number itself, so that a change to how codes are composed does not go unnoticed.
    EXPECT_EQ(0x70004E26u, uint32_t(md5_err_unreadable));
}
