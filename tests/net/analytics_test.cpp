// The analytics client and the installer's recorder against the loopback
// collector (tools/mirror.py records every POST to /collect byte for byte).
// Scenarios that need a known machine identifier run in a private network
// namespace with an interface of a known hardware address; the collector
// then runs inside that namespace too.
#include "UTL_analytics.h"
#include "UTL_analytics_recorder.h"
#include "UTL_app_info.h"
#include "UTL_cmdline.h"
#include "UTL_runloop.h"
#include "ins_analytics.h"
#include "ins_globals.h"
#include "mirror_fixture.h"
#include "netns_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace halden_test;

namespace {

// Drives the analytics client and the recorder built on it, and compares the exact bodies that
// reach a local collector. A scenario usually runs in a child process: it sets fixed machine
// facts, sends hits, pumps the run loop until the queue is empty and returns what was collected as
// one string for the parent to compare. The collect address, the tracking id, the permission flag
// and g_analytics are shared by the whole process, so a test that changes them in the parent must
// leave them fit for the next one. The remaining tests check dimensions, machine id parsing, A/B
// groups and command line settings without a collector.
const char* const k_version = "Halden Installer 3.40r3";
// Given in lower case, while the hits carry it in upper case as cid. Its last digit is even, which
// the A/B group test relies on.
const char* const k_mac_5e = "00:1a:2b:3c:4d:5e";

// Every hit starts with this in the scenarios below.
const std::string k_boilerplate = "v=1&tid=UA-1234-5&an=Halden&av=Halden Installer 3.40r3&vp=1024x768&ul=en"
                                  "&sr=1920x1080&cid=00:1A:2B:3C:4D:5E";
// The generic parameters of the recorder as custom dimensions.
const std::string k_generic_dims = "&cd16=LIN_64bit&cd17=Test%20CPU%20-%20Speed:%203.0%20GHz%20-%20Cores:%204"
                                   "&cd18=GeForce%20GTX%20970/PCIe/SSE2&cd19=0";

// The two sizes differ so that a mix-up shows: the window size must come out as vp and the monitor
// size as sr.
void window_1024(int* w, int* h) { *w = 1024, *h = 768; }
void monitor_1920(int* w, int* h) { *w = 1920, *h = 1080; }

// The machine facts every scenario reports.
void set_machine_facts()
{
    // Language 0 is what the hits report as ul=en.
    system_info_writable.language = 0;
    strcpy(system_info_writable.platform_text, "LIN_64bit");
    strcpy(system_info_writable.cpu_text, "Test CPU - Speed: 3.0 GHz - Cores: 4");
    system_info_writable.ram_class = 0;
    // The order of the two callbacks matters: the window size comes first, the monitor size
    // second.
    UTL_analytics_set_display({window_1024, monitor_1920});
    UTL_analytics_set_gl_renderer("GeForce GTX 970/PCIe/SSE2");
    // The clients below get their id as an argument, but the recorder is built without one, so
    // this is the id its hits must carry.
    UTL_analytics_set_tracking_id("UA-1234-5");
}

// Runs the main thread's run loop until the client has nothing queued or in flight.
bool pump_until_idle(const std::function<size_t()>& queued)
{
    // The queue count comes in as a function so that the client and the recorder can share this
    // loop. Running the loop inside the condition is essential: a finished hit leaves the queue,
    // and the next one starts, only from there.
    return eventually([&] {
        UTL_runloop_run(-1);
        return queued() == 0;
    });
}

// Number of hits the collector has recorded, or -1 if it gave no usable answer, so that a failed
// request is not taken for zero hits.
int collected_count(int port)
{
    http_reply r = loopback_http(port, "GET", "/__collected");
    size_t at = r.body.find("\"count\": ");
    // 9 is the length of the searched text, quotes, colon and space included, so atoi starts at
    // the first digit.
    return r.status == 200 && at != std::string::npos ? atoi(r.body.c_str() + at + 9) : -1;
}

// The collected bodies, one per line, each as "<method> <path> <body>".
std::string collected(int port)
{
    // Bodies come out in the order they were recorded, so comparing the result also checks the
    // order of sending. If the count cannot be read, n is -1 and the loop does not run.
    std::string out;
    http_reply all = loopback_http(port, "GET", "/__collected");
    for (int i = 0, n = collected_count(port); i < n; ++i) {
        std::string one = loopback_http(port, "GET", "/__collected/" + std::to_string(i)).body;
        out += one + "\n";
    }
    // every hit is a JSON-typed POST to /collect
    if (all.body.find("\"method\": \"GET\"") != std::string::npos) out += "(a GET was recorded)\n";
    // A mismatch adds a marker line instead of failing here, because this runs in the child; the
    // extra line then breaks the comparison in the parent. With no hits there is no type to look
    // for.
    if (!out.empty() && all.body.find("\"Content-Type\": \"application/json\"") == std::string::npos)
        out += "(no JSON content type)\n";
    return out;
}

// Ends each hit with a newline, as collected() does, so that both strings can be compared
// directly.
std::string lines(const std::vector<std::string>& hits)
{
    std::string out;
    for (const auto& h : hits) out += h + "\n";
    return out;
}

// One scenario in the child: a collector, the facts, the run loop, the body.
std::string with_collector(const std::function<std::string(mirror_server&)>& body)
{
    // Declared before the server, so the directory outlives the server that is started on it.
    temp_dir root;
    mirror_server mirror(root.path());
    // The message takes the place of the collected text and shows up in the comparison as the
    // reason for the failure.
    if (!mirror.running()) return "the collector did not start";
    set_machine_facts();
    // base_url() already ends in a slash, so hits go to /collect.
    UTL_analytics_set_collect_url(mirror.base_url() + "collect");
    UTL_runloop_init();
    // Clients and recorders are local to the body, so they are gone before the run loop is drained
    // and shut down.
    std::string out = body(mirror);
    UTL_runloop_drain();
    UTL_runloop_shutdown();
    return out;
}

// Adds no behaviour: what the tests see through it is ins_analytics_recorder itself.
class ins_recorder_test : public ins_analytics_recorder {};

} // namespace

// Sends one hit of each kind and compares the full text. The encoding differs by field: ec, el and
// the dimensions are percent-encoded, while the version in av and the description in exd keep
// their spaces.
TEST(AnalyticsClient, HitsGoOutInTheMeasurementProtocolForm)
{
    // The loopback interface has to be brought up for the collector to be reachable, and eth0
    // supplies the hardware address that becomes cid.
    NETNS_RESULT(got, in_private_netns("ip link set lo up && " + make_interface("eth0", k_mac_5e), [] {
        return with_collector([](mirror_server& m) {
            google_analytics_desktop_ins client("UA-1234-5", false);
            client.start_session("Halden", k_version, {});
            client.log_event("Ended Download", {}, false);
            // A "Screen" parameter turns an event into a screenview and adds the screen both as cd
            // and as dimension 10; the event above has none and stays a plain event.
            client.log_event("Opened", {{"Screen", "Main Menu"}}, false);
            client.view_screen({{"Screen", "Main Menu"}});
            // With 0 as the last argument the hit carries no utc, utv, utl or utt fields; with 1,
            // as in the next call, they are added and utt is 1.
            client.end_timed_event("Load Time", {}, 0);
            client.end_timed_event("Load Time", {}, 1);
            client.log_crash("Boom here", {});
            // The last argument says whether the error was fatal: false gives el=false and exf=0,
            // true gives el=true and exf=1. An empty message, as in the next call, also drops the
            // " --- " separator.
            client.log_runtime_exception("URL SERVICE", "no answer", "fetch_urls", "ins_url.cpp", 42, false);
            client.log_runtime_exception("URL SERVICE", "", "fetch_urls", "ins_url.cpp", 42, true);
            // Hits go out one at a time, so the collector has the full set only once the queue is
            // empty.
            if (!pump_until_idle([&] { return client.queued_hits(); })) return std::string("not idle");
            return collected(m.port());
        });
    }));
    // The same description is needed in two forms: plain for exd and encoded for ec.
    const std::string exc = "URL SERVICE: fetch_urls (ins_url.cpp:42)";
    const std::string exc_enc = "URL%20SERVICE:%20fetch_urls%20(ins_url.cpp:42)";
    EXPECT_EQ(lines({
                  k_boilerplate + "&t=event&sc=start&ni=1&ec=Session_Control&ea=Start_Session",
                  k_boilerplate + "&t=event&ea=app_action&ec=Ended%20Download&el=Ended%20Download",
                  k_boilerplate + "&t=screenview&ea=app_action&ec=Opened&el=Opened&cd=Main%20Menu&cd10=Main%20Menu",
                  k_boilerplate + "&t=screenview&ea=app_action&ec=Screen%20View&el=Screen%20View&cd=Main%20Menu"
                                  "&cd10=Main%20Menu",
                  k_boilerplate + "&t=timing&ea=app_action&ec=Load%20Time&el=Timing",
                  k_boilerplate + "&t=timing&ea=app_action&ec=Load%20Time&el=Timing&utc=Load%20Time&utv=&utl=Timing"
                                  "&utt=1",
                  k_boilerplate + "&t=exception&ea=app_action&ec=Boom%20here&el=true&exd=Boom here&exf=1",
                  k_boilerplate + "&t=exception&ea=app_action&ec=" + exc_enc + "%20---%20no%20answer&el=false&exd=" +
                      exc + " --- no answer&exf=0",
                  k_boilerplate + "&t=exception&ea=app_action&ec=" + exc_enc + "&el=true&exd=" + exc + "&exf=1",
              }),
              got);
}

// With only the loopback interface there is no machine id. The session start is still sent,
// without a cid field, and the event and the screen view are discarded.
TEST(AnalyticsClient, WithoutMachineIdOnlyTheSessionStartGoesOut)
{
    NETNS_RESULT(got, in_private_netns("ip link set lo up", [] {
        return with_collector([](mirror_server& m) {
            google_analytics_desktop_ins client("UA-1234-5", false);
            client.start_session("Halden", k_version, {{"Platform", "LIN_64bit"}});
            client.log_event("Ended Download", {}, false);
            client.view_screen({{"Screen", "Main Menu"}});
            if (!pump_until_idle([&] { return client.queued_hits(); })) return std::string("not idle");
            return collected(m.port());
        });
    }));
    EXPECT_EQ("v=1&tid=UA-1234-5&an=Halden&av=Halden Installer 3.40r3&vp=1024x768&ul=en&sr=1920x1080"
              "&t=event&sc=start&ni=1&ec=Session_Control&ea=Start_Session&cd16=LIN_64bit\n",
              got);
}

// Covers the queue when sending fails: first with a collector that answers 500, then with an
// address where the connection itself fails. In both cases a hit is tried once and then leaves the
// queue, so one failure cannot block the hits behind it.
TEST(AnalyticsClient, OneHitInFlightAndFailedHitsAreDropped)
{
    NETNS_RESULT(got, in_private_netns("ip link set lo up && " + make_interface("eth0", k_mac_5e), [] {
        return with_collector([](mirror_server& m) {
            std::string out;
            // the collector fails every hit: each is tried once, in order
            m.set_rule("/collect", R"({"status": 500})");
            google_analytics_desktop_ins client("UA-1234-5", false);
            for (const char* name : {"one", "two", "three"}) client.log_event(name, {}, false);
            // without the run loop the next hit cannot start
            if (!eventually([&] { return collected_count(m.port()) == 1; })) out += "first hit never came\n";
            // The hit being sent still counts as queued: "one" has reached the collector, yet the
            // count is 3, not 2.
            out += "queued while the first is out: " + std::to_string(client.queued_hits()) + "\n";
            if (!pump_until_idle([&] { return client.queued_hits(); })) out += "not idle\n";
            // Three bodies in order, each appearing once, show that a 500 answer is not retried.
            out += collected(m.port());

            // nothing listens here: the hits still leave the queue
            UTL_analytics_set_collect_url("http://127.0.0.1:1/collect");
            client.log_event("lost", {}, false);
            client.log_event("lost too", {}, false);
            out += pump_until_idle([&] { return client.queued_hits(); }) ? "drained\n" : "not drained\n";
            return out;
        });
    }));
    // no session was started: name and version are still empty
    const std::string e = "v=1&tid=UA-1234-5&an=&av=&vp=1024x768&ul=en&sr=1920x1080&cid=00:1A:2B:3C:4D:5E"
                          "&t=event&ea=app_action";
    EXPECT_EQ("queued while the first is out: 3\n" + e + "&ec=one&el=one\n" + e + "&ec=two&el=two\n" + e +
                  "&ec=three&el=three\ndrained\n",
              got);
}

// Runs in the test process and not in a private namespace, so whether a machine id exists depends
// on the host. Session starts are used for counting because they go out either way.
TEST(AnalyticsClient, EmptyCollectAddressSendsNothing)
{
    temp_dir root;
    mirror_server mirror(root.path());
    ASSERT_TRUE(mirror.running());
    set_machine_facts();
    UTL_runloop_init();
    UTL_analytics_set_collect_url("");
    {
        // The inner block destroys the client while the run loop still exists.
        google_analytics_desktop_ins client("UA-1234-5", false);
        client.start_session("Halden", k_version, {});   // goes out even without a machine id
        client.log_event("Ended Download", {}, false);
        // Checked without pumping: with no address the hits are not queued at all, so they cannot
        // go out later when an address is set.
        EXPECT_EQ(0u, client.queued_hits());

        UTL_analytics_set_collect_url(mirror.base_url() + "collect");
        client.start_session("Halden", k_version, {});
        EXPECT_TRUE(pump_until_idle([&] { return client.queued_hits(); }));
    }
    EXPECT_EQ(1, collected_count(mirror.port()));   // only the hit sent after the address was set
    // The address outlives this test in the process, so it is cleared again for those that follow.
    UTL_analytics_set_collect_url("");
    UTL_runloop_drain();
    UTL_runloop_shutdown();
}

// Walks the permission flag through off, on and off again, making the same calls each time. Only
// the middle stretch may reach the collector, with exactly three hits: session start, finished
// download and the worker's report.
TEST(AnalyticsRecorder, SendsOnlyWithPermission)
{
    NETNS_RESULT(got, in_private_netns("ip link set lo up && " + make_interface("eth0", k_mac_5e), [] {
        return with_collector([](mirror_server& m) {
            std::string out;
            dl_stats stats;
            // The numbers pick different labels where they can: 95 minutes gives "90 - 119", 512.7
            // gives "100 - 999", 20.5 gives "10 - 99" and 3 gives "1 - 9". They appear in the
            // expected text as cd1 to cd7.
            stats.file_count = 2500;
            stats.chunk_count = 2600;
            stats.total_kb = 4700000;
            stats.download_secs = 95 * 60;
            stats.rate_kbps = 512.7f;
            stats.rate_deviation_kbps = 20.5f;
            stats.retry_count = 3;
            sim_info_struct info;
            info.data_source = ins_data_src_mirrors;
            info.product_edition = ins_product_global;
            // Reports an error from a second thread. The join only ensures that the report has
            // been handed over; turning it into a hit is left to the run loop on the main thread.
            auto report_from_worker = [] {
                std::thread worker([] {
                    thread_safe_send_analytics_exception("URL SERVICE", "no answer", "fetch_urls", "ins_url.cpp",
                                                           42);
                });
                worker.join();
            };

            ins_recorder_test recorder;
            // The reporting function takes no recorder argument and finds it through this global.
            g_analytics = &recorder;
            recorder.log_user_in_ab_test("b", 2);   // A/B groups never leave the program

            stg.analytics_allowed = 0;
            recorder.start_session("Halden", k_version);
            // true becomes "Complete" in cd11, the 3 fatal errors become "1 - 9" in cd12 and the
            // install type becomes cd13.
            recorder.finished_download(stats, info, true, 3, ins_install_update);
            report_from_worker();
            // The pending report must be handled while permission is still off. Left in the loop,
            // it would run after the flag is set and add a hit that the counts below do not
            // expect.
            UTL_runloop_drain();
            stg.analytics_allowed = 1;
            // Permission alone is not enough: the session start above was refused, so there is
            // still no session to send in.
            out += std::string("can send before a session: ") + (recorder.can_send_analytics_now() ? "yes" : "no") +
                   "\n";
            out += "queued without permission: " + std::to_string(recorder.queued_hits()) + "\n";
            out += "collected without permission: " + std::to_string(collected_count(m.port())) + "\n";

            recorder.start_session("Halden", k_version);
            out += std::string("can send after: ") + (recorder.can_send_analytics_now() ? "yes" : "no") + "\n";
            recorder.finished_download(stats, info, true, 3, ins_install_update);
            report_from_worker();
            if (!pump_until_idle([&] { return recorder.queued_hits(); })) out += "not idle\n";
            // the worker's report arrives through the run loop: wait for its hit as well
            if (!eventually([&] {
                    UTL_runloop_run(-1);
                    return recorder.queued_hits() == 0 && collected_count(m.port()) == 3;
                }))
                out += "report never sent\n";

            // The session stays open here, so this shows that the flag is consulted for each hit
            // and not just at the session start.
            stg.analytics_allowed = 0;   // withdrawn during the run
            recorder.finished_download(stats, info, true, 3, ins_install_update);
            report_from_worker();
            UTL_runloop_drain();
            out += "queued after withdrawal: " + std::to_string(recorder.queued_hits()) + "\n";
            // Read last, so a hit that slipped out after the withdrawal would show up as a fourth
            // line.
            out += collected(m.port());
            // Cleared before the recorder goes out of scope, so the global never points to a
            // destroyed object.
            g_analytics = nullptr;
            return out;
        });
    }));
    EXPECT_EQ(std::string("can send before a session: no\n"
                          "queued without permission: 0\n"
                          "collected without permission: 0\n"
                          "can send after: yes\n"
                          "queued after withdrawal: 0\n") +
                  k_boilerplate + "&t=event&sc=start&ni=1&ec=Session_Control&ea=Start_Session" + k_generic_dims +
                  "\n" + k_boilerplate +
                  "&t=event&ea=app_action&ec=Ended%20Download&el=Ended%20Download"
                  "&cd1=1000%20-%209999&cd2=1000%20-%209999&cd3=1000%20-%209999&cd4=90%20-%20119&cd5=100%20-%20999"
                  "&cd6=10%20-%2099&cd7=1%20-%209&cd8=Global&cd9=Net&cd11=Complete&cd12=1%20-%209&cd13=Update" +
                  k_generic_dims + "\n" + k_boilerplate +
                  "&t=exception&ea=app_action&ec=URL%20SERVICE:%20fetch_urls%20(ins_url.cpp:42)%20---%20no%20answer"
                  "&el=false&exd=URL SERVICE: fetch_urls (ins_url.cpp:42) --- no answer&exf=0\n",
              got);
}

// Calls the dimension writer directly, so neither a run loop nor a collector is needed. The
// unknown install type and source have empty labels and leave no cd13 or cd9 behind. The A/B tests
// and rendering settings are filled in but have no dimension, which leaves only the product and
// the platform.
TEST(AnalyticsRecorder, EmptyLabelsAreLeftOutOfTheDimensions)
{
    std::string hit;
    google_analytics_desktop_ins client("UA-1", false);
    event_data_ins d;
    d.set_install_type(ins_install_type(7));
    d.set_data_source(ins_data_src(7));
    d.set_product_type(ins_product_type(0));
    d.set_ab_tests("a, Group 1");
    d.set_rendering_settings("high");
    client.append_custom_dimensions_to_url(d.to_map(), hit);
    EXPECT_EQ("&cd8=Demo&cd16=Linux", hit);
}

TEST(AnalyticsRecorder, GenericParametersAndAbTests)
{
    set_machine_facts();
    // Overrides the renderer that set_machine_facts() has just set, so it has to come after that
    // call.
    UTL_analytics_set_gl_renderer("");
    ins_recorder_test recorder;
    event_data d;
    recorder.set_generic_system_parameters(&d);
    auto m = d.to_map();
    EXPECT_EQ("", m["GPU Class"]);   // no renderer handed over yet
    EXPECT_EQ("", m["Active A/B Tests"]);
    EXPECT_EQ("0", m["RAM Class"]);
    EXPECT_EQ("LIN_64bit", m["Platform"]);

    // Logged as b before a, but the text lists a first: the order follows the test name, not the
    // time of logging.
    recorder.log_user_in_ab_test("b", 2);
    recorder.log_user_in_ab_test("a", 3);
    recorder.log_user_in_ab_test("a", 1);   // replaces
    // Filling the same object again replaces the earlier empty A/B text.
    recorder.set_generic_system_parameters(&d);
    EXPECT_EQ("a, Group 1;b, Group 2", d.to_map()["Active A/B Tests"]);
}

// Only six complete hex pairs with nothing after them make a number, the first pair being the
// highest byte. Anything else gives 0.
TEST(AnalyticsRecorder, MacAddressNumbers)
{
    struct row {
        const char* name;
        const char* text;
        uint64_t value;
    };
    const row rows[] = {
        {"upper case", "00:1A:2B:3C:4D:5E", 0x001A2B3C4D5Eull},
        {"lower case", "ff:ff:ff:ff:ff:ff", 0xFFFFFFFFFFFFull},
        {"five fields", "00:1A:2B:3C:4D", 0},
        {"trailing text", "00:1A:2B:3C:4D:5E:", 0},
        {"not hex", "zz:1A:2B:3C:4D:5E", 0},
        {"empty", "", 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.value, desktop_analytics_recorder::mac_address_string_to_int(r.text));
    }
}

// The group depends on the machine id, so a machine stays in the same group from run to run. With
// two groups, an address ending in 5f is odd and gives 1, and one ending in 5e is even and gives
// 0.
TEST(AnalyticsRecorder, AbGroupFollowsTheMachineId)
{
    // The second call asks for a group out of zero groups and must answer 0 instead of dividing by
    // zero.
    auto groups = [] {
        return std::to_string(desktop_analytics_recorder::get_group_for_ab_test(2)) + " " +
               std::to_string(desktop_analytics_recorder::get_group_for_ab_test(0));
    };
    NETNS_RESULT(odd, in_private_netns(make_interface("eth0", "00:1a:2b:3c:4d:5f"), groups));
    NETNS_RESULT(even, in_private_netns(make_interface("eth0", k_mac_5e), groups));
    // No interface is created here, so there is no machine id and the answer falls back to group
    // 0.
    NETNS_RESULT(none, in_private_netns("", groups));
    EXPECT_EQ("1 0", odd);
    EXPECT_EQ("0 0", even);
    EXPECT_EQ("0 0", none);
}

// Reports can arrive when no recorder exists, for example from a worker that is still running. The
// task must then do nothing but finish.
TEST(AnalyticsReport, WithoutRecorderTheTaskOnlyDeletesItself)
{
    UTL_runloop_init();
    g_analytics = nullptr;
    thread_safe_send_analytics_exception("URL SERVICE", "no answer", __func__, __FILE__, __LINE__);
    // The 1 is the queued report: it is posted even though g_analytics is null, and the null is
    // dealt with when the task runs.
    EXPECT_EQ(1, UTL_runloop_drain());
    UTL_runloop_shutdown();
}

TEST(AnalyticsSettings, DefaultsSendNowhereAndTheCommandLineSetsThem)
{
    UTL_cmdline none;
    const char* bare[] = {"halden-installer"};
    none.init_unix(1, bare);
    UTL_analytics_settings_from_cmdline(none);   // nothing given: nothing changes
    // Relies on earlier tests in this process having cleared the address; what the namespace
    // scenarios set stays in their child processes.
    EXPECT_EQ("", UTL_analytics_get_collect_url());

    UTL_cmdline options;
    const char* argv[] = {"halden-installer", "--pref:analytics_collect_url=http://127.0.0.1:9/collect",
                          "--pref:analytics_tracking_id=UA-42-7"};
    options.init_unix(3, argv);
    UTL_analytics_settings_from_cmdline(options);
    EXPECT_EQ("http://127.0.0.1:9/collect", UTL_analytics_get_collect_url());
    EXPECT_EQ("UA-42-7", UTL_analytics_get_tracking_id());
    // Clears the address so that later tests in this process do not send to the one given above.
    UTL_analytics_set_collect_url("");
}
