// Convex hulls of random points uniform in a cube, snapped to 1/1024:
// UTL_create_ch_brute_force and UTL_create_ch_two_stage against qconvex
// (qhull, triangulated output, reading the same points from a file it is
// handed ready-made) on 10,000 and 100,000 points. For information: the
// incremental hull visits every face for every point added and the single
// stage searches its kept points for repeats one by one, so qhull is
// expected to be far ahead. Best of a few rounds, one core each.
#include "lib/bench_time.h"
#include "UTL_convex_hull.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::vector<float> cube_cloud(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-50.0, 50.0);
    std::vector<float> out;
    for (int i = 0; i < 3 * n; ++i) out.push_back(float(std::trunc(u(rng) * 1024.0) / 1024.0));
    return out;
}

} // namespace

int main()
{
    char folder[] = "/tmp/halden-hull-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        std::printf("convex hull: no temporary folder\n");
        return 1;
    }
    const std::string file = std::string(folder) + "/cloud.txt";
    int status = 0;
    for (int full : {10000, 100000}) {
        const int n = bench_pick(full, full / 100);
        const std::vector<float> cloud = cube_cloud(n, unsigned(n));
        if (FILE* f = std::fopen(file.c_str(), "w")) {
            std::fprintf(f, "3\n%d\n", n);
            for (size_t i = 0; i < cloud.size(); i += 3)
                std::fprintf(f, "%.17g %.17g %.17g\n", cloud[i], cloud[i + 1], cloud[i + 2]);
            std::fclose(f);
        }
        const std::string qconvex = "qconvex Qt i TI " + file + " > /dev/null";
        if (std::system(qconvex.c_str()) != 0) {
            std::printf("convex hull: qconvex failed\n");
            status = 1;
            break;
        }
        const int rounds = bench_quick() || n > 10000 ? 1 : 3;
        std::vector<float> planes, triangles;
        const double t_single = bench_best_of(rounds, [&] { UTL_create_ch_brute_force(cloud, planes, triangles); });
        const size_t single_triangles = triangles.size() / 9;
        // the two-stage path prints how many points it kept, once per round
        const double t_two = bench_best_of(rounds, [&] { UTL_create_ch_two_stage(cloud, planes, triangles); });
        const double t_qhull = bench_best_of(rounds, [&] { (void)std::system(qconvex.c_str()); });

        std::printf("convex hull %d points (%zu triangles): UTL_create_ch_brute_force %.3f s, qconvex %.3f s ratio %.4f\n",
                    n, single_triangles, t_single, t_qhull, t_qhull / t_single);
        std::printf("convex hull %d points (%zu triangles): UTL_create_ch_two_stage %.3f s, qconvex %.3f s ratio %.4f\n",
                    n, triangles.size() / 9, t_two, t_qhull, t_qhull / t_two);
        std::fflush(stdout);
        const std::string tag = std::to_string(full / 1000) + "k";
        bench_result_row(("convex_hull_single_" + tag + "_vs_qconvex").c_str(), t_single, t_qhull);
        bench_result_row(("convex_hull_two_stage_" + tag + "_vs_qconvex").c_str(), t_two, t_qhull);
    }
    std::remove(file.c_str());
    rmdir(folder);
    return status;
}
