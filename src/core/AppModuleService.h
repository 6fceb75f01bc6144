#pragma once

#include <QString>

// The edition identity. "File Name" names the edition and prefixes every
// edition resource; "Company" tells the maker's editions from the partners'.
// Both are read from the main bundle's Info.plist once per run, on first use;
// a missing or non-text value stops the program, naming the key.
class AppModuleService
{
public:
    AppModuleService() = delete;

    static QString fileName();
    static QString companyName();

    // Case-sensitive word tests on a "Company" value. The maker test wins
    // when a value holds words of both kinds.
    static bool isMakerCompany(const QString &company);
    static bool isPartnerCompany(const QString &company);
    static bool isMakerEdition() { return isMakerCompany(companyName()); }
    static bool isPartnerEdition() { return isPartnerCompany(companyName()); }

    // Tests only: forget the values read so far.
    static void resetForTesting();
};
