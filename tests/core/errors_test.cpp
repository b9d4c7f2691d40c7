/*
 * Pins down the 32-bit error code format and the text produced for each kind of code. The top four
 * bits hold the domain and the low 28 bits a signed value, so the tests pack values with the make
 * functions, split them again with err_domain_of and err_value_of, and pass codes to error_str.
 * Codes without a text of their own come out as "Error domain:value". The expected codes are
 * mostly written as raw hex, so a change in the bit layout or domain numbers fails here.
 */
#include "FILE_errors.h"

#include <cerrno>
#include <curl/curl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

TEST(ErrorCodes, PackingKeepsLow28BitsAndZeroIsSuccess)
{
    // A zero value gives err_ok whatever the domain, so the domain bits must not be set on
    // success.
    EXPECT_EQ(err_ok, make_err(err_domain_zip, 0));
    EXPECT_EQ(err_ok, make_err(err_domain_own, 0));
    // -100 is 0xFFFFFF9C; its top four bits are replaced by domain 5, giving 0x5FFFFF9C.
    EXPECT_EQ(0x5FFFFF9Cu, uint32_t(make_err(err_domain_zip, -100)));
    EXPECT_EQ(0x20000194u, uint32_t(make_err(err_domain_http, 404)));
    EXPECT_EQ(0x70004E30u, uint32_t(make_own_err(own_corrupt_contents)));
    // An HRESULT loses its top hex digit, so 0x80070057 keeps only 0x0070057 and reads back as
    // positive 0x70057.
    EXPECT_EQ(0x60070057u, uint32_t(make_err(err_domain_7z, int32_t(0x80070057u))));

    EXPECT_EQ(5u, err_domain_of(err_code_t(0x5FFFFF9Cu)));
    // Bit 27 is the sign: 0xFFFFF9C has it set, so subtracting 2^28 gives back -100.
    EXPECT_EQ(-100, err_value_of(err_code_t(0x5FFFFF9Cu)));
    EXPECT_EQ(0x70057, err_value_of(err_code_t(0x60070057u)));
    // The lowest value that fits in 28 signed bits must survive the round trip.
    EXPECT_EQ(-0x08000000, err_value_of(make_err(err_domain_zip, -0x08000000)));
}

TEST(ErrorCodes, MakeErrnoReadsTheFailedCall)
{
    // errno is cleared first because earlier calls may have left a value in it.
    errno = 0;
    EXPECT_EQ(err_ok, make_errno());

    int fd = ::open("/nonexistent-folder-for-errors/x", O_RDONLY);
    // Stops the test if the open succeeds, since errno would then say nothing about it.
    ASSERT_LT(fd, 0);
    err_code_t e = make_errno();
    EXPECT_EQ(0x40000000u | ENOENT, uint32_t(e));
    EXPECT_EQ("No such file or directory", error_str(e));
}

TEST(ErrorCodes, TextsByDomain)
{
    struct row { const char* name; uint32_t code; const char* want; };
    // Texts are compared in full, so even a spelling correction in a message must be matched here.
    // Rows next to a known code check that gaps use the numeric fallback: 0x5FFFFF96 has value
    // -106 and gives "Error 5:-106".
    const row rows[] = {
        {"success is empty", 0, ""},
        {"EPERM own wording", 0x40000001,
         "Operation not permitted. Perhaps you do not have access to a directory or file system"},
        {"ENXIO own wording", 0x40000006, "Device not configured"},
        {"ENOMEM own wording", 0x4000000C, "Out of memory"},
        {"EACCES own wording", 0x4000000D,
         "Permission denied. Perhaps you do not have access to a directory or file system"},
        {"ENOSPC own wording", 0x4000001C, "No space left on device. Perhaps your hard drive is full"},
        {"EROFS own wording", 0x4000001E, "The destination file system is read-only"},
        {"ENOTEMPTY last of the run", 0x40000027, "Directory not empty"},
        {"EILSEQ", 0x40000054, "Wide character encoding error"},
        {"errno 15 has no text", 0x4000000F, "Error 4:15"},
        {"text file busy has no text", 0x4000001A, "Error 4:26"},
        {"errno 40 has no text", 0x40000028, "Error 4:40"},
        {"end of zip archive", 0x5FFFFF9C, "end of zip archive"},
        {"zlib param", 0x5FFFFF9A, "zlib param error"},
        {"zip CRC", 0x5FFFFF97, "zip CRC error"},
        {"zip -101 has no text", 0x5FFFFF9B, "Error 5:-101"},
        {"zip -106 negative fallback", 0x5FFFFF96, "Error 5:-106"},
        {"zip-domain own number", 0x50004E21, "Error 5:20001"},
        {"7z data", 0x60000001, "7-Zip data error"},
        {"7z out of memory", 0x6007000E, "7-Zip is out of memory"},
        {"7z unimplemented", 0x60004001, "7-zip unimplemented operation"},
        {"7z failure", 0x60004005, "7-zip failure"},
        {"7z invalid argument", 0x60070057, "7-zip internal invalid argument"},
        {"7z 2 has no text", 0x60000002, "Error 6:2"},
        {"HTTP 404", 0x20000194, "Error 2:404"},
        {"own short read", 0x70004E22,
         "We were unable to read from a zip file (short-read error). It may be missing or damaged"},
        {"own fork too big", 0x70004E25,
         "We cannot compress a zip file because its source file resource fork is more than 2 GB. "
         "The source file is probably damaged"},
        {"own typo kept", 0x70004E27,
         "We were unable to connct to the network due to an internal reconnect error"},
        {"own second typo kept", 0x70004E28,
         "We wre unable to connect to the network due to a bad state error"},
        {"own corrupt contents", 0x70004E30, "The installed file has corrupt contents."},
        {"own without text", 0x70004E2D, "Error 7:20013"},
        {"own 20015", 0x70004E2F, "Error 7:20015"},
        {"own movie frame", 0x70004E31, "A frame of the movie could not be compressed."},
        {"own damaged picture", 0x70004E32, "The picture file is damaged or is not a picture."},
        {"own no such server", 0x70004E37, "The chosen download server is not in the list of download servers"},
        {"own too long", 0x70004E38, "The server sent more data than the file it was asked for can hold"},
        {"own wrong size", 0x70004E39, "The downloaded file is not the size that the list of files gives for it"},
        {"own past the last", 0x70004E3A, "Error 7:20026"},
        {"domain 0", 0x00000005, "Error 0:5"},
        {"domain 3", 0x30000005, "Error 3:5"},
        {"domain 15 negative", 0xFFFFFFFF, "Error 15:-1"},
    };
    for (const auto& r : rows) {
        // Adds the row name to a failure, which would otherwise point only at the shared line
        // below.
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.want, error_str(err_code_t(r.code)));
    }
}

TEST(ErrorCodes, CurlDomainUsesLibcurlText)
{
    // The expected text is asked of libcurl at run time, so wording that differs between its
    // releases doesn't break the test.
    EXPECT_EQ(curl_easy_strerror(CURLE_COULDNT_CONNECT), error_str(err_code_t(0x10000007u)));
    EXPECT_EQ(curl_easy_strerror(CURLE_OPERATION_TIMEDOUT),
              error_str(make_err(err_domain_curl, CURLE_OPERATION_TIMEDOUT)));
}

TEST(ErrorCodes, EveryOwnCodeWithTextIsDistinct)
{
    // 20001 to the last but 20013-20015 have texts, and no two share one
    std::vector<std::string> seen;
    // Runs up to own_last_err, so a code added by raising it fails until it has a text.
    for (int v = 20001; v <= own_last_err; ++v) {
        std::string t = error_str(make_err(err_domain_own, v));
        bool textless = (v >= 20013 && v <= 20015);
        SCOPED_TRACE(v);
        // Searching backwards from position 0 can match only at the start, making this a prefix
        // test for the fallback.
        EXPECT_EQ(textless, t.rfind("Error 7:", 0) == 0);
        // Textless codes are compared too; their fallbacks differ by number, as in "Error 7:20013"
        // and "Error 7:20014".
        for (const auto& s : seen) EXPECT_NE(s, t);
        seen.push_back(t);
    }
}
