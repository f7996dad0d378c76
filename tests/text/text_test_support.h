// Helpers of the text tests: capturing the message log's output, the log's
// counters, temporary files, and a locale with a decimal comma.
#ifndef QV_TEXT_TEST_SUPPORT_H
#define QV_TEXT_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "DecimalCommaLocale.h"
#include "ProcessSupport.h"
#include "errlog.h"

// The log's counters and flags without a setter: reachable by name.
extern "C" unsigned long gulBug_cnt, gulError_cnt, gulWarn_cnt, gulCaution_cnt;
extern "C" int gbSuppressBugs, gbSuppressErrors, gbSuppressWarns;

// Sends the message log into a scratch file of this process for the lifetime
// of the object and resets the log's counters and flags to their load-time
// values. Not std::tmpfile(): wine's C runtime makes a unique file, deletes
// it and opens its name again, so test programs running side by side could
// end up writing one file, or get no file at all.
class LogCapture {
public:
    LogCapture() : m_file("errlog")
    {
        ResetLog();
        Open();
    }
    ~LogCapture()
    {
        ERRLOG_SetOutputFile(nullptr);
        if (m_fp)
            std::fclose(m_fp);
        ResetLog();
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // Everything printed since the last Take, byte for byte.
    std::string Take()
    {
        std::string text;
        if (m_fp) {
            std::fflush(m_fp);
            std::rewind(m_fp);
            int c;
            while ((c = std::fgetc(m_fp)) != EOF)
                text.push_back(static_cast<char>(c));
            std::fclose(m_fp);
        }
        Open();
        return text;
    }

    static void ResetLog()
    {
        gulBug_cnt = gulError_cnt = gulWarn_cnt = gulCaution_cnt = 0;
        gbSuppressBugs = gbSuppressErrors = gbSuppressWarns = 0;
        gbSuppressCautions = 1;
        gbOldStyleErrors = 1;
    }

private:
    // The file again, empty; the log writes to it.
    void Open()
    {
        m_fp = std::fopen(m_file.Path().c_str(), "w+b");
        EXPECT_NE(m_fp, nullptr) << "cannot open " << m_file.Path();
        ERRLOG_SetOutputFile(m_fp);
    }

    QvTest::ScratchFile m_file;
    std::FILE *m_fp = nullptr;
};

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TempDir {
public:
    explicit TempDir(const std::string &name)
        : m_path(QvTest::ProcessScratchPath("qvtext_").string() + "_" + name)
    {
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    const std::filesystem::path &Path() const { return m_path; }

    // Writes bytes to a file below the directory and returns its path.
    std::string Write(const std::string &relative, const std::string &bytes) const
    {
        const std::filesystem::path file = m_path / relative;
        std::filesystem::create_directories(file.parent_path());
        std::FILE *fp = std::fopen(file.string().c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), fp);
        std::fclose(fp);
        return file.string();
    }

private:
    std::filesystem::path m_path;
};

using QvTest::DecimalCommaLocale;

#endif
