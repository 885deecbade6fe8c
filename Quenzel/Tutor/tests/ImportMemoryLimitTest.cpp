// The import under a limit of the address space, which the address
// sanitizer's allocator cannot run under: this suite is built also where
// the other tests are not (KVX_BUILD_LIMIT_TESTS), so that CI runs it in
// the optimised build.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Quenzel/Tutor/VocabularyListFile.h"
#include "testing/TempFolder.h"

// 8,000,000 lines of "a<TAB>b" (32 MB) in a process that may map 2.5 GB,
// or only a little more than it has: each ends in a refusal with its
// message, never in an abort.
TEST(ImportMemoryLimit, ImportOfEightMillionLinesEndsInAMessageWhateverTheMemory) {
#if defined(__SANITIZE_ADDRESS__)
    // CI runs this suite in the optimised build (tools/test.sh --werror).
    GTEST_SKIP() << "the sanitizer's allocator needs address space of its own";
#endif
    kvxtest::TempFolder data;
    std::string text;
    text.reserve(32000000);
    for (int i = 0; i < 8000000; ++i) text.append("a\tb\n");
    const std::string path = data.WriteFile("eight-million.txt", text);
    std::string().swap(text);
    for (const rlim_t more : {rlim_t(0), rlim_t(64) << 20, rlim_t(400) << 20, rlim_t(1200) << 20}) {
        SCOPED_TRACE(more);
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            // more == 0: 2.5 GB in all; else that much beyond what the
            // process has mapped.
            long pages = 0;
            FILE* statm = std::fopen("/proc/self/statm", "r");
            if (!statm || std::fscanf(statm, "%ld", &pages) != 1) _exit(2);
            std::fclose(statm);
            rlimit limit{};
            limit.rlim_cur = limit.rlim_max =
                more == 0 ? rlim_t(2500) << 20 : rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + more;
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
            try {
                std::vector<GridRow> rows;
                ListFileProblem problem;
                const int read =
                    ImportVocabularyList(nullptr, kvxtest::Widen(path).c_str(), LIST_FILE_TAB, {}, rows, &problem);
                _exit(read == 0 && rows.empty() && problem.kind == ListFileProblem::kTooLarge && problem.line > 0 ? 0
                                                                                                                  : 4);
            } catch (...) {
                _exit(5); // the program would end here
            }
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}
