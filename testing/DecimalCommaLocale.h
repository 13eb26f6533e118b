#pragma once
// A fixture that switches the process to a decimal-comma locale, as a German desktop session has it,
// so tests can show that stored and exchanged numbers ignore the locale. Skips where the locale is
// not installed (scripts/setup installs it).

#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace zvtest
{
class DecimalCommaLocale : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedC = std::setlocale(LC_ALL, nullptr);
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
            GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    void TearDown() override
    {
        std::setlocale(LC_ALL, m_savedC.c_str());
        QLocale::setDefault(m_savedQt);
    }

private:
    std::string m_savedC;
    QLocale m_savedQt;
};
} // namespace zvtest
