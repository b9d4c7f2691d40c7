/*
 * Feeds encoded blobs to the decompressor stage through one fifo and checks the decoded blobs that
 * come back through another. The usual path is to register a file in a manifest, put the slot it
 * returns into a blob, and compare the decoded file's error, data, mode and date with what was
 * registered. The error of the whole blob and the errors of its files are checked apart, because a
 * sound archive can still hold a wrong file. The manifest is declared before the stage in each
 * test, so the stage is destroyed first. Archives are built on the spot, so the zip command, touch
 * and python3 must be available.
 */
#include "ins_decompressor.h"
#include "ins_hd_writer.h"

#include "FILE_compress.h"
#include "UTL_peer_limits.h"
#include "mirror_fixture.h"
#include "stage_test_util.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <ctime>
#include <sys/stat.h>

using halden_test::read_file;
using halden_test::run_command;
using halden_test::temp_dir;
using halden_test::write_file;
using namespace stage_test;

namespace {

// The length comes from the vector, so zero bytes in the data survive the comparison.
std::string text(const std::vector<char>& v) { return std::string(v.begin(), v.end()); }

// The member order matters: the stage is started with the addresses of both fifos, so they must be
// constructed before it, and as members are destroyed in reverse order, the stage goes first.
struct decomp_rig {
    UTL_atomic_fifo<ins_encoded_file*> in{400};
    UTL_atomic_fifo<ins_decoded_file*> out{32};
    UTL_fifo_stage<ins_decompressor> stage = UTL_start_stage<ins_decompressor>(&in, &out);

    // Sends one blob and waits for one answer. The answer can be matched to the blob only because
    // nothing else is in flight; a test that queues several blobs has to use the fifos directly.
    std::unique_ptr<ins_decoded_file> decode(const std::string& bytes, std::vector<int> slots,
                                             ins_err err = {}, const std::string& name = "blob")
    {
        // Handed over as a raw pointer through the fifo and not deleted here; the answer comes
        // back in a unique_ptr.
        auto* b = new ins_encoded_file;
        b->data.assign(bytes.begin(), bytes.end());
        b->slots = std::move(slots);
        b->name = name;
        // A preset error plays the part of a failed download; the default leaves the blob to be
        // decoded normally.
        b->err = err;
        // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_TRUE(in.write(b, 60000));
        return take(out);
    }
};

// Files a.txt (0755), b.txt (0600) and c.txt in a folder, dated 2014-07-14 12:00:10.
void make_packed_folder(const temp_dir& d)
{
    // All three files go into a subfolder, so archives written to the top of the temporary folder
    // don't mix with the sources.
    mkdir((d / "src").c_str(), 0755);
    write_file(d / "src/a.txt", "alpha\n");
    // A long run of one letter deflates well, so this entry gets a real compressed stream, unlike
    // the six-byte files beside it.
    write_file(d / "src/b.txt", std::string(5000, 'b'));
    write_file(d / "src/c.txt", "gamma\n");
    chmod((d / "src/a.txt").c_str(), 0755);
    chmod((d / "src/b.txt").c_str(), 0600);
    // Comes after the writes, which would set the time anew. The second is even because a zip
    // entry's basic time field counts in steps of two: 10 survives, 11 would not. The slash binds
    // tighter than the plus, and the blank inside each name separates the arguments.
    run_command("touch -d '2014-07-14 12:00:10' " + d / "src/a.txt " + d / "src/b.txt " +
                d / "src/c.txt");
}

} // namespace

// Both files are added with 0x00, and the blob's bytes are then taken as the file itself, with no
// archive around them. Such a blob brings no date or mode of its own, so the file gets the current
// time and 0644.
TEST(Decompressor, RawFileIsCheckedAndDatedNow)
{
    manifest m;
    decomp_rig rig;
    int good = m.add("Resources/raw.dat", "raw contents", 0x00);
    int bad = m.add("Resources/other.dat", "what the manifest says", 0x00);

    // The two clock readings enclose the decoding. Both bounds are inclusive, since all three
    // times are whole seconds and are often equal.
    time_t before = time(nullptr);
    auto ok = rig.decode("raw contents", {good});
    time_t after = time(nullptr);
    ASSERT_TRUE(ok);
    ASSERT_EQ(1u, ok->files.size());
    const one_decoded_file& f = ok->files[0];
    EXPECT_EQ(good, f.slot);
    EXPECT_EQ(err_ok, f.err.code);
    EXPECT_EQ("raw contents", text(f.data));
    // Just the permission bits, without the file type bits that entries from an archive carry.
    EXPECT_EQ(0644, f.mode);
    // Rebuilds a time from the six date fields: second, minute, hour, day, month counted from 0,
    // and the full year, hence the 1900 taken off. The -1 lets mktime work out daylight saving
    // time itself.
    struct tm cal {};
    cal.tm_sec = f.date[0];
    cal.tm_min = f.date[1];
    cal.tm_hour = f.date[2];
    cal.tm_mday = f.date[3];
    cal.tm_mon = f.date[4];
    cal.tm_year = f.date[5] - 1900;
    cal.tm_isdst = -1;
    time_t dated = mktime(&cal);
    EXPECT_LE(before, dated);
    EXPECT_GE(after, dated);

    // The checksum of the bytes received differs from the manifest's. The file's error path joins
    // the slot's path, a dash and the checksum that was found, while the blob as a whole stays
    // without error.
    auto mismatch = rig.decode("flipped contents", {bad});
    ASSERT_TRUE(mismatch);
    ASSERT_EQ(1u, mismatch->files.size());
    EXPECT_EQ(err_code_t(0x70004E30), mismatch->files[0].err.code);
    EXPECT_EQ("Resources/other.dat-" + md5_of("flipped contents"), mismatch->files[0].err.path);
    EXPECT_EQ(ins_origin_decode, mismatch->files[0].err.origin);
    EXPECT_TRUE(mismatch->files[0].data.empty()) << "never handed on unchecked";
    EXPECT_EQ(err_ok, mismatch->err.code);
}

// Uses three different orders to tell them apart: the archive holds c, a, b, the slots ask for b,
// a, and the files must come out as a, b. Both the zip command and the project's own writer make
// the archive, so the two formats have to decode alike.
TEST(Decompressor, PackedFolderYieldsOnlyTheListedNamesInArchiveOrder)
{
    temp_dir d;
    make_packed_folder(d);
    // The -j drops the folders, so entries are bare names such as b.txt, which is what the last
    // part of a slot's path is matched with. The -X leaves out extra fields.
    run_command("cd " + d.path() + " && zip -q -X -j by-zip.zip src/c.txt src/a.txt src/b.txt");
    ASSERT_EQ(err_ok, file_to_zip(std::vector<std::string>{d / "src/c.txt", d / "src/a.txt",
                                                           d / "src/b.txt"},
                                  d / "by-writer.zip"));
    for (const char* archive : {"by-zip.zip", "by-writer.zip"}) {
        SCOPED_TRACE(archive);
        manifest m;
        decomp_rig rig;
        int b = m.add("Resources/packed/b.txt", read_file(d / "src/b.txt"), 0xC0);
        int a = m.add("Resources/packed/a.txt", read_file(d / "src/a.txt"), 0xC0);
        auto decoded = rig.decode(read_file(d / archive), {b, a});
        ASSERT_TRUE(decoded);
        EXPECT_EQ(err_ok, decoded->err.code);
        // The slot list itself comes back as it was sent, in request order.
        EXPECT_EQ((std::vector<int>{b, a}), decoded->slots);
        ASSERT_EQ(2u, decoded->files.size()) << "c.txt is not asked for";
        EXPECT_EQ(a, decoded->files[0].slot) << "archive order, not slot order";
        EXPECT_EQ(b, decoded->files[1].slot);
        EXPECT_EQ("alpha\n", text(decoded->files[0].data));
        EXPECT_EQ(std::string(5000, 'b'), text(decoded->files[1].data));
        // An octal mode as stat gives it: 0100000 marks a regular file, and 0755 is what
        // make_packed_folder set.
        EXPECT_EQ(0100755, decoded->files[0].mode);
        EXPECT_EQ(0100600, decoded->files[1].mode);
        // Second, minute, hour, day, month and year of 2014-07-14 12:00:10; July is 6 because
        // months count from 0.
        const int32_t want_date[6] = {10, 0, 12, 14, 6, 2014};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(want_date[i], decoded->files[0].date[i]) << i;
        for (const auto& f : decoded->files) EXPECT_EQ(err_ok, f.err.code);
    }
}

// Entries are unpacked into part files in their target's folder while few
// are open, then into memory. A part that passes the checksum carries its
// mode and time; one that fails goes at once.
TEST(Decompressor, EntriesGoToPartFilesWhileFewAreOpen)
{
    temp_dir d;
    mkdir((d / "src").c_str(), 0755);
    // The content registered for both mid.dat and bad.dat. The archive's bad.dat has one more
    // byte, 300001 against 300000, and must come back with a checksum error.
    const std::string big(300000, 'm');
    write_file(d / "src/mid.dat", big);
    write_file(d / "src/bad.dat", big + "x");
    write_file(d / "src/tiny.txt", "tiny");
    chmod((d / "src/tiny.txt").c_str(), 0751);
    // The path of the temporary folder ends in a slash, as joining "src" to it needs. The zip
    // command names the files in the order in which they are expected back.
    run_command("cd " + d.path() + "src && touch -d '2015-03-04 05:06:08' tiny.txt && "
                "zip -q -X ../mid.zip mid.dat bad.dat tiny.txt");
    const std::string install = d / "install/";
    mkdir(install.c_str(), 0755);
    mkdir((install + "Resources").c_str(), 0755);
    // Counts what is visible in the target folder, to be compared later with the number of part
    // files that have a name.
    auto entries_in_folder = [&] {
        return std::distance(std::filesystem::directory_iterator(install + "Resources"),
                             std::filesystem::directory_iterator());
    };

    // The first round starts with no part file open, so entries go to part files. The second
    // starts with ins_part_entry_files of them already open, the count at which entries go to
    // memory instead.
    for (const int held_open : {0, ins_part_entry_files}) {
        SCOPED_TRACE(held_open);
        manifest m(install);
        std::vector<std::shared_ptr<ins_part_file>> held;
        // Makes empty pointers that create() then fills in through its reference. Keeping them in
        // the vector keeps the part files open for the whole round.
        held.resize(size_t(held_open));
        // Must come before the blob is decoded, because the choice between part file and memory
        // depends on how many are open by then.
        for (auto& p : held) ASSERT_EQ(err_ok, ins_part_file::create("Resources/held", p));
        decomp_rig rig;
        const int mid = m.add("Resources/mid.dat", big, 0xC0);
        const int bad = m.add("Resources/bad.dat", big, 0xC0);   // the archive's differs
        const int tiny = m.add("Resources/tiny.txt", "tiny", 0xC0);
        auto decoded = rig.decode(read_file(d / "mid.zip"), {mid, bad, tiny});
        ASSERT_TRUE(decoded);
        ASSERT_EQ(3u, decoded->files.size());
        const one_decoded_file& f = decoded->files[0];
        const one_decoded_file& t = decoded->files[2];
        EXPECT_EQ(err_ok, f.err.code);
        EXPECT_EQ(ins_err_bad_checksum, decoded->files[1].err.code);
        EXPECT_FALSE(decoded->files[1].part) << "nothing unchecked reaches the writer";
        if (held_open == 0) {
            // A file's contents are in one place, either the part or the data, never in both; the
            // two branches check one case each.
            ASSERT_TRUE(f.part && t.part);
            EXPECT_TRUE(f.data.empty() && t.data.empty());
            EXPECT_EQ(md5_of(big), f.part->md5);
            EXPECT_EQ(md5_of("tiny"), t.part->md5);
            EXPECT_EQ(2, ins_part_file::live()) << "the bad entry's part is gone";
            struct stat st;
            // Asks through the open descriptor, which works even when the part file has no name.
            ASSERT_EQ(0, fstat(t.part->fd(), &st));
            EXPECT_TRUE(t.part->has_mode_and_time());
            // The mask drops the file type bits, so 0751 is compared with permissions alone.
            EXPECT_EQ(0751u, st.st_mode & 07777);
            struct tm cal {};
            // Zip times carry no zone and touch -d took the date as local time, so it is read back
            // as local time too.
            localtime_r(&st.st_mtime, &cal);
            EXPECT_EQ(2015, cal.tm_year + 1900);
            EXPECT_EQ(8, cal.tm_sec);
        } else {
            EXPECT_FALSE(f.part || t.part) << "too many part files open: memory";
            EXPECT_EQ(big, text(f.data));
            EXPECT_EQ("tiny", text(t.data));
            EXPECT_EQ(held_open, ins_part_file::live());
        }
        // a part file has a name only where the file system allows no other way
        long named = 0;
        for (const auto& p : held) named += !p->name().empty();
        // The failed entry has no part, so the pointer is tested before its name is asked for.
        for (const auto& file : decoded->files) named += file.part && !file.part->name().empty();
        EXPECT_EQ(named, entries_in_folder());
        // Dropping the last owners must remove the part files: afterwards the folder is empty and
        // the live count is 0, which also gives the next round a clean start.
        decoded.reset();
        held.clear();
        EXPECT_EQ(0, entries_in_folder());
        EXPECT_EQ(0, ins_part_file::live());
    }
}

// The archive holds link, a.txt and c.txt. Of the four slots, one finds the link, two compete for
// c.txt and one names an entry that isn't there; a.txt is in no slot and gives no file. Each slot
// still gets exactly one answer.
TEST(Decompressor, LinksSlotsAndNames)
{
    temp_dir d;
    make_packed_folder(d);
    ASSERT_EQ(0, symlink("a.txt", (d / "src/link").c_str()));
    // With -y the link is stored as a link, its contents being the target's name, and not as a
    // copy of the file it points to.
    run_command("cd " + d.path() + "src && zip -q -X -y ../links.zip link a.txt c.txt");
    manifest m;
    decomp_rig rig;
    int link = m.add("Resources/link", "a.txt");
    int missing = m.add("Resources/not in the archive.txt", "x");
    // Both paths end in c.txt, so they look for the same entry, though the folders differ.
    int first_c = m.add("Resources/one/c.txt", "gamma\n");
    int second_c = m.add("Resources/two/c.txt", "gamma\n");

    auto decoded = rig.decode(read_file(d / "links.zip"), {link, missing, first_c, second_c});
    ASSERT_TRUE(decoded);
    ASSERT_EQ(4u, decoded->files.size());
    EXPECT_EQ(link, decoded->files[0].slot);
    // 0120000 marks a symbolic link. The text "a.txt" is its target and is what the checksum is
    // taken over.
    EXPECT_EQ(0120777, decoded->files[0].mode);
    EXPECT_EQ("a.txt", text(decoded->files[0].data));
    EXPECT_EQ(err_ok, decoded->files[0].err.code);
    EXPECT_EQ(second_c, decoded->files[1].slot) << "the later slot of a shared name wins";
    EXPECT_EQ(err_ok, decoded->files[1].err.code);
    // a wanted file the archive lacks is a failure to ask again for, never a
    // silent success; so is the slot that lost its shared name
    // (named by the download and the entry it lacks)
    const std::pair<int, const char*> lacking[] = {{missing, "blob: not in the archive.txt"},
                                                   {first_c, "blob: c.txt"}};
    // Files without an entry follow the ones found, in slot order, so they are at indexes 2 and 3.
    // "blob" in their paths is the default name that decode() gives.
    for (size_t i = 0; i < 2; ++i) {
        const one_decoded_file& f = decoded->files[2 + i];
        EXPECT_EQ(lacking[i].first, f.slot);
        EXPECT_EQ(ins_err_missing_entry, f.err.code);
        EXPECT_EQ(lacking[i].second, f.err.path);
        EXPECT_TRUE(f.data.empty());
    }
    EXPECT_EQ(err_ok, decoded->err.code) << "the archive itself is sound";
}

// Each row breaks a different layer: the compressed stream, the contents before packing, or the
// sizes in the headers. In all three the file fails its checksum and hands on no data; what
// differs is the error of the blob.
TEST(Decompressor, DamagedArchivesAndContents)
{
    temp_dir d;
    make_packed_folder(d);
    // The -0 stores a.txt uncompressed, so its data can be shorter than its header claims without
    // any inflating being involved.
    run_command("cd " + d.path() +
                "src && zip -q -X stored.zip -0 a.txt && zip -q -X deflated.zip b.txt");
    const std::string stored = read_file(d / "src/stored.zip");
    const std::string deflated = read_file(d / "src/deflated.zip");
    // Read before a.txt is rewritten below, so a keeps "alpha\n", the contents that the manifest
    // is given.
    const std::string a = read_file(d / "src/a.txt"), b = read_file(d / "src/b.txt");

    // A byte of the compressed data flipped: the archive reports it, and the
    // emptied file fails its checksum.
    std::string flipped = deflated;
    // The local header has 30 fixed bytes and the name 5, and -X leaves no extra field, so the
    // data starts at 35 and byte 39 is changed.
    flipped[30 + 5 + 4] ^= 0xFF; // just past the local header and its name "b.txt"
    // The contents changed before packing: a sound archive of the wrong file.
    write_file(d / "src/a.txt", "alphA\n");
    run_command("cd " + d.path() + "src && zip -q -X wrong.zip a.txt");
    const std::string wrong = read_file(d / "src/wrong.zip");
    // A stored entry whose sizes claim ten bytes more than it holds.
    std::string short_entry = stored;
    // Adds ten to a four-byte size, turning the 6 of a.txt into 16. The copies through memcpy
    // avoid an unaligned access, and the arithmetic needs a little-endian machine, as zip stores
    // its numbers that way.
    auto grow = [&](size_t at) {
        uint32_t v;
        memcpy(&v, &short_entry[at], 4);
        v += 10;
        memcpy(&short_entry[at], &v, 4);
    };
    grow(22);                                  // local header: uncompressed size
    // The size is kept twice, and both copies have to grow alike for the two headers to agree.
    // "PK\1\2" is the signature that starts a central header.
    grow(short_entry.find("PK\1\2") + 24);     // central header: uncompressed size

    struct row {
        const char* name;
        std::string blob;
        std::string path; // of the slot
        std::string contents;
        bool any_zip_err;       // the archive's own failure, whichever minizip finds
        err_code_t want_blob_err; // else exactly this
        int listed_extra = 0;   // bytes the manifest gives beyond the contents
    } rows[] = {
        {"flipped compressed byte", flipped, "b.txt", b, true, err_ok},
        {"wrong contents", wrong, "a.txt", a, false, err_ok},
        // the manifest gives the size the entry claims: the read itself comes short
        {"short entry", short_entry, "a.txt", a, false, err_code_t(0x70004E22), 10},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        manifest m;
        decomp_rig rig;
        int slot = m.add("Resources/" + r.path, r.contents);
        // The size is given in units of 1000 bytes. For the short entry 6 + 10 gives 0.016, which
        // matches the 16 bytes its headers claim, so the entry isn't turned away for its size and
        // the read is reached.
        m.version(slot).installed_kb = float(double(r.contents.size() + size_t(r.listed_extra)) / 1000.0);
        auto decoded = rig.decode(r.blob, {slot}, {}, "http://mirror/" + r.path + ".zip");
        ASSERT_TRUE(decoded);
        if (r.any_zip_err) {
            EXPECT_EQ(5u, err_domain_of(decoded->err.code)) << error_str(decoded->err.code);
            EXPECT_EQ("http://mirror/" + r.path + ".zip", decoded->err.path);
            EXPECT_EQ(ins_origin_decode, decoded->err.origin);
        } else {
            EXPECT_EQ(r.want_blob_err, decoded->err.code);
        }
        ASSERT_EQ(1u, decoded->files.size());
        EXPECT_EQ(err_code_t(0x70004E30), decoded->files[0].err.code);
        // Finding the text at position 0 makes this a test of the path's start; the checksum after
        // the dash is left open.
        EXPECT_EQ(0u, decoded->files[0].err.path.find("Resources/" + r.path + "-"));
        EXPECT_TRUE(decoded->files[0].data.empty());
    }
}

// When the blob can't be opened as an archive, the blob carries the error and there are no files
// at all, not even failed ones for its slots. This differs from a failed download, which gives one
// failed file per slot.
TEST(Decompressor, NotAZipIsLoggedWithSizeAndChecksum)
{
    // Has to exist before the decoding, whose messages it collects.
    log_watch log;
    manifest m;
    decomp_rig rig;
    int slot = m.add("Resources/x.txt", "x");
    auto decoded = rig.decode("<html>not found</html>", {slot}, {}, "http://mirror/x.txt.zip");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(err_code_t(0x50004E21), decoded->err.code);
    EXPECT_EQ("http://mirror/x.txt.zip", decoded->err.path);
    EXPECT_EQ(ins_origin_decode, decoded->err.origin);
    EXPECT_TRUE(decoded->files.empty());
    const std::string logged = log.text();
    // The 22 is the length of the text sent: 6 for the opening tag, 9 for the words and 7 for the
    // closing tag.
    EXPECT_NE(std::string::npos,
              logged.find("E/INS: http://mirror/x.txt.zip: Original DL blob size: 22"))
        << logged;
    EXPECT_NE(std::string::npos, logged.find("Raw file checksum: " + md5_of("<html>not found</html>")))
        << logged;
}

// The decoded files hold the blob's memory now: its count against the budget
// goes on with them to the writer, whatever the decoding made of it.
TEST(Decompressor, ABlobsBudgetGoesOnWithItsDecodedFiles)
{
    manifest m;
    int raw = m.add("Resources/raw.dat", "raw contents", 0x00);
    int zipped = m.add("Resources/zipped.dat", "zip contents", 0x40);
    // Declared before the stage that gets its address, so that it outlives the stage.
    ins_blob_budget budget(1000);
    UTL_atomic_fifo<ins_encoded_file*> in{4};
    UTL_atomic_fifo<ins_decoded_file*> out{4};
    UTL_fifo_stage<ins_decompressor> stage = UTL_start_stage<ins_decompressor>(&in, &out, &budget);
    const std::string blobs[] = {"raw contents", "not a zip archive"};
    const int slots[] = {raw, zipped};
    long long held = 0;
    // The first blob decodes and the second fails as an archive, and both must carry their count
    // on. The expected total is 12 after the first and 12 + 17 = 29 after the second: destroying a
    // decoded blob gives nothing back here.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(blobs[i]);
        auto* b = new ins_encoded_file;
        b->data.assign(blobs[i].begin(), blobs[i].end());
        b->slots = {slots[i]};
        b->name = "blob";
        // The sender sets the count and also charges the budget; decode() does neither, which is
        // why the blob is built by hand.
        b->budgeted = (long long)b->data.size();
        budget.hold(b->budgeted);
        held += b->budgeted;
        ASSERT_TRUE(in.write(b, 60000));
        auto decoded = take(out);
        ASSERT_TRUE(decoded);
        EXPECT_EQ((long long)blobs[i].size(), decoded->budgeted);
        EXPECT_EQ(held, budget.held());
    }
}

// With an error already set there is nothing to decode. The download's code and path are copied to
// the blob's answer and to a failed file for each slot, in slot order, so that none of the slots
// goes unanswered.
TEST(Decompressor, AFailedDownloadGivesOneFailedFilePerSlot)
{
    manifest m;
    decomp_rig rig;
    int a = m.add("a.txt", "a"), b = m.add("b.txt", "b");
    ins_err err;
    INS_FAIL(err, make_err(err_domain_http, 404), "http://mirror/pack.zip", ins_origin_download);
    // The name is empty too, so the address expected in the files' paths can only come from the
    // error.
    auto decoded = rig.decode("", {a, b}, err, "");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(err.code, decoded->err.code);
    ASSERT_EQ(2u, decoded->files.size());
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(i == 0 ? a : b, decoded->files[i].slot);
        EXPECT_EQ(err.code, decoded->files[i].err.code);
        EXPECT_EQ("http://mirror/pack.zip", decoded->files[i].err.path);
        EXPECT_TRUE(decoded->files[i].data.empty());
    }
}

// Queues 40 blobs before taking an answer, so several can be worked on at once. The answers may
// come in any order and are therefore counted by slot.
TEST(Decompressor, ManyBlobsAcrossAllWorkersEachAnsweredOnce)
{
    temp_dir d;
    manifest m;
    std::vector<std::string> blobs;
    std::vector<int> slots;
    for (int i = 0; i < 40; ++i) {
        const std::string name = "f" + std::to_string(i) + ".txt";
        // The letters repeat after 26 files, but the lengths run from 1000 to 1039, so no two
        // files are equal and a mix-up between blobs would fail a checksum.
        write_file(d / name, std::string(1000 + i, char('a' + i % 26)));
        ASSERT_EQ(err_ok, file_to_zip(d / name, d / (name + ".zip")));
        blobs.push_back(read_file(d / (name + ".zip")));
        slots.push_back(m.add("Resources/" + name, read_file(d / name)));
    }
    decomp_rig rig;
    // The bounds allow for the machine: at least one worker and at most eight.
    EXPECT_LE(1, rig.stage->thread_count());
    EXPECT_GE(8, rig.stage->thread_count());
    for (size_t i = 0; i < blobs.size(); ++i) {
        auto* b = new ins_encoded_file;
        b->data.assign(blobs[i].begin(), blobs[i].end());
        b->slots = {slots[i]};
        ASSERT_TRUE(rig.in.write(b, 60000));
    }
    std::vector<int> seen(blobs.size(), 0);
    for (size_t i = 0; i < blobs.size(); ++i) {
        auto decoded = take(rig.out);
        ASSERT_TRUE(decoded);
        ASSERT_EQ(1u, decoded->files.size());
        EXPECT_EQ(err_ok, decoded->files[0].err.code) << decoded->files[0].err.path;
        // Using the slot as an index relies on the fresh manifest numbering its files from 0 to
        // 39.
        seen[size_t(decoded->files[0].slot)]++;
    }
    for (int n : seen) EXPECT_EQ(1, n);
}

// The decompressor reads entries by the archive functions' rules: a damaged
// stream gives the same zip code as extracting the archive does, and a slot's
// path finds its entry by the name the archive writer gives it.
TEST(Decompressor, EntriesReadByTheArchiveRules)
{
    temp_dir d;
    make_packed_folder(d);
    run_command("cd " + d.path() + "src && zip -q -X deflated.zip b.txt");
    std::string flipped = read_file(d / "src/deflated.zip");
    flipped[30 + 5 + 4] ^= 0xFF; // just past the local header and its name "b.txt"
    // A second folder, so the extracted b.txt can't land on the source file.
    temp_dir out;
    // Extracts the same damaged bytes without the stage; its code is the one that the decompressor
    // must report below.
    const err_code_t extracted = mem_to_file(flipped.data(), flipped.size(), out.path(), nullptr, 0);
    EXPECT_EQ(5u, err_domain_of(extracted)) << error_str(extracted);
    EXPECT_NE(zip_err_short_read, extracted) << "a damaged stream is no short one";

    manifest m;
    decomp_rig rig;
    auto decoded = rig.decode(flipped, {m.add("Resources/b.txt", std::string(5000, 'b'))});
    ASSERT_TRUE(decoded);
    EXPECT_EQ(extracted, decoded->err.code) << error_str(decoded->err.code);

    run_command("cd " + d.path() + "src && zip -q -X ../c.zip c.txt");
    // The slash at the end must not hide the name: the slot still has to find the entry c.txt.
    const int slot = m.add("Resources/c.txt/", "gamma\n");
    decoded = rig.decode(read_file(d / "c.zip"), {slot});
    ASSERT_TRUE(decoded);
    ASSERT_EQ(1u, decoded->files.size());
    EXPECT_EQ(slot, decoded->files[0].slot);
    EXPECT_EQ(err_ok, decoded->files[0].err.code) << "the entry of " << zip_entry_name("Resources/c.txt/");
    EXPECT_EQ("gamma\n", text(decoded->files[0].data));
}

// An entry for a file is bounded by the manifest's size for that file: one
// announcing another size is refused before a byte is inflated, one that
// would inflate past what it announces stops there; both are damaged
// downloads of the file, and nothing of them reaches memory or the disk.
TEST(Decompressor, AnEntryIsBoundedByTheManifestsSizeForItsFile)
{
    temp_dir d;
    // Makes an archive of one entry that inflates to size bytes while its headers announce
    // declared bytes. The values go in as arguments to the script, not into its text, so the
    // single quotes around it stay intact.
    auto bomb = [&](const char* name, long long size, long long declared) {
        const std::string out = d / (std::string(name) + ".zip");
        run_command("python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); import mirror; "
                    "open(sys.argv[2], \"wb\").write(mirror.make_bomb(sys.argv[3], int(sys.argv[4]), "
                    "int(sys.argv[5])))' " +
                    halden_test::shell_quote(std::string(HALDEN_SOURCE_DIR) + "/tools") + " " +
                    halden_test::shell_quote(out) + " " + name + " " + std::to_string(size) + " " +
                    std::to_string(declared));
        return read_file(out);
    };
    struct row {
        const char* name;
        long long size, declared; // inflated and announced bytes
        err_code_t file_code;     // the file's own error
        err_code_t blob_code;     // the decoded blob's
        int packaging = 0x40;
    } rows[] = {
        {"a gigabyte announced for 55 bytes", 64LL << 20, 1LL << 30, UTL_err_wrong_size, err_ok},
        {"fewer bytes announced than the manifest gives", 10, 10, UTL_err_wrong_size, err_ok},
        {"55 announced, 64 MiB behind them", 64LL << 20, 55, err_ok, make_err(err_domain_zip, UNZ_CRCERROR)},
        {"a packed folder's entry announcing a gigabyte", 64LL << 20, 1LL << 30, UTL_err_wrong_size, err_ok, 0xC0},
    };
    // The manifest gives 55 bytes. Announcing 1073741824 or 10 differs from that and is refused as
    // a wrong size; announcing 55 passes, so inflating starts and ends in a CRC error for the
    // blob.
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // Rooted in the temporary folder, so a part file left behind would be seen by the count at
        // the end.
        manifest m(d.path() + "/");
        decomp_rig rig;
        const int slot = m.add("Resources/zero.txt", std::string(55, '\0'), r.packaging);
        auto decoded = rig.decode(bomb("zero.txt", r.size, r.declared), {slot}, {}, "http://mirror/zero.txt.zip");
        ASSERT_TRUE(decoded);
        ASSERT_EQ(1u, decoded->files.size());
        const one_decoded_file& f = decoded->files[0];
        EXPECT_EQ(r.blob_code, decoded->err.code) << error_str(decoded->err.code);
        // A row with err_ok here doesn't claim success; the file's own error is just not compared,
        // and the checks on its data still apply.
        if (r.file_code) {
            EXPECT_EQ(r.file_code, f.err.code) << error_str(f.err.code);
            EXPECT_NE(std::string::npos, f.err.path.find("http://mirror/zero.txt.zip")) << "names the download";
        }
        EXPECT_TRUE(f.data.empty());
        // The data must be empty and its buffer small as well, which shows that no large block was
        // set aside for the announced size.
        EXPECT_LE(f.data.capacity(), 55u);
        EXPECT_FALSE(f.part);
        EXPECT_EQ(0, part_files_in(d.path()));
    }
}
