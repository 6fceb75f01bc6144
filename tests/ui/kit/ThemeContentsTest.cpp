/*
 * Reads the theme lists of each edition, light and dark, from the source tree and checks what they
 * contain. One suite walks through a fixed vocabulary of keys and derives from the words in a key
 * which fields its entry needs. Two others turn colour entries into numbers: a contrast ratio for
 * texts on gradient panes, and a perceived difference for the slices of the rings. They share
 * kThemes, themeList() and themeName(), so an edition added to kThemes is checked by all of them.
 */
#include "core/PropertyList.h"
#include "ui/kit/ThemeFont.h"
#include "ui/kit/UIInfo.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <array>
#include <cmath>

namespace {

// Every theme key a screen of the application looks up.
const QStringList &vocabulary()
{
    // Built by the lambda on first use and kept for the whole run, which makes it fine to return a
    // reference.
    static const QStringList keys = [] {
        // The literals are joined into one string and split at the spaces. Each line therefore
        // ends in a space: without it, its last key and the first key of the next line would merge
        // into one. SkipEmptyParts drops the empty piece after the final space.
        QStringList list =
            QStringLiteral(
                "battery_charged_fill_color battery_charged_stroke_color battery_empty_fill_color "
                "battery_empty_stroke_color bottom_selectbotton_font bottom_unselectbotton_font "
                "category_description_font category_select_font category_size_font category_size_text_font "
                "category_title_font charts-color-end clean_detail_feature_desc_font clean_detail_feature_font "
                "clean_detail_feature_name_font clean_junkfile_btnbg_gradual clean_junkfile_btnbg_scandone_gradual "
                "clean_junkfile_btnbg_stop_gradual clean_junkfile_btnbgbg_gradual clean_junkfile_clean_font "
                "clean_junkfile_detail_left_table_color clean_junkfile_detail_right_table_color "
                "clean_junkfile_externalCycleEdge1_gradual clean_junkfile_externalCycle_gradual "
                "clean_junkfile_externalcycleedge_gradual clean_junkfile_middleCycle_gradual "
                "clean_junkfile_middleEdgeCycle_gradual clean_junkfile_scanCycle_gradual "
                "clean_junkfile_seachfield_color clean_junkfile_smallCycle_gradual "
                "clean_junkfile_smallEdgeCycle_gradual clean_main_bg_color clean_main_btn_select_gradual "
                "clean_main_btn_unselect_gradual clean_rescan_font clean_scan_button_font "
                "clean_scan_feature_table_color clean_top_select_btn_font clean_watch_click_button_font "
                "cpu_idle_fill_color cpu_idle_stroke_color cpu_nice_fill_color cpu_nice_stroke_color "
                "cpu_system_fill_color cpu_system_stroke_color cpu_user_fill_color cpu_user_stroke_color "
                "dark_status_shadow_top_color dashboard_graphic_battery_free_bg_gradual "
                "dashboard_graphic_battery_use_bg_gradual dashboard_graphic_cpu_free_bg_gradual "
                "dashboard_graphic_cpu_use_bg_gradual dashboard_graphic_disk_use_bg_gradual dashboard_graphic_font "
                "dashboard_graphic_font-2 dashboard_graphic_info_desc_font dashboard_graphic_info_title_font "
                "dashboard_graphic_memory_use_bg_gradual dashboard_graphic_title_font dashboard_graphic_title_font1 "
                "decompression_bg_gradual decompression_view_title_font detail_back_button_font "
                "detail_category_select_color detail_category_select_leftselectview_color detail_category_size_font "
                "detail_category_size_select_font detail_category_title_font detail_category_title_unselect_font "
                "detail_clean_button_font detail_cleandone_title_font detail_detail_date_font "
                "detail_detail_description_font detail_detail_select_color detail_detail_select_row_gradual "
                "detail_detail_size_font detail_detail_size_textfiled_font detail_detail_title_font "
                "detail_detail_unselect_row_gradual detail_junkfile_detail_left_table_gradual "
                "detail_junkfile_right_top_selectall_font disk_apps_fill_color disk_apps_stroke_color "
                "disk_available_fill_color disk_available_stroke_color disk_backup_fill_color "
                "disk_backup_stroke_color disk_document_fill_color disk_document_stroke_color disk_other_fill_color "
                "disk_other_stroke_color filemanager_countword_desc1_font filemanager_countword_desc_font "
                "filemanager_countword_title_font filemanager_shred_desc_font filemanager_shred_dropdesc_font "
                "filemanager_shred_shredstatus_fail_font filemanager_shred_shredstatus_font "
                "filemanager_shred_title_font filemanager_shred_view_leftbg_color "
                "filemanager_shred_view_rightbg_color filemanager_view_desc_font filemanager_view_dropDesc_font "
                "filemanager_view_filedesc_font filemanager_view_filename_font filemanager_view_line_color "
                "filemanager_view_title_font filemanager_watchFile_category_font hide_content_tableview_title_font "
                "hide_descTopCustomViewTextField_font hide_enterPasswordTopCUstomViewTextFiled_font "
                "hide_entertextfield_bg_color hide_setpascode_topview_bg_gradual hide_tableview_filenumber_font "
                "hide_tableview_title_font hide_topdropview_bg_color hide_topdropview_filename_font "
                "hide_topdropview_filepath_font main_detail_color_color main_table_select_color "
                "maintanence_battery_batteryInfoCustomView_color maintanence_battery_battery_percentView_gradual1 "
                "maintanence_battery_battery_percentView_gradual2 maintanence_battery_battery_percentView_gradual3 "
                "maintanence_battery_battery_percentView_gradual4 "
                "maintanence_battery_battery_percentView_shadow_color1 "
                "maintanence_battery_battery_percentView_shadow_color2 "
                "maintanence_battery_battery_percentView_shadow_color3 "
                "maintanence_battery_battery_percentView_shadow_color4 maintanence_battery_batterybg_gradual "
                "maintanence_battery_info_desc_font maintanence_battery_info_status_percent_font "
                "maintanence_battery_info_status_title_font maintanence_battery_info_status_title_font1 "
                "maintanence_battery_info_status_title_font2 maintanence_battery_info_title_font "
                "maintanence_battery_title_font maintanence_dns_desc_category_font "
                "maintanence_dns_desc_category_font1 maintanence_dns_desc_category_font2 "
                "maintanence_dns_desc_category_font3 maintanence_dns_title_category_font "
                "maintanence_dns_title_category_font1 maintanence_sleep_activeTitle_font maintanence_sleep_desc_font "
                "maintanence_sleep_dropCustomView_color maintanence_sleep_tickmask_font1 "
                "maintanence_sleep_title_font maintanence_sleep_title_font1 memory_active_fill_color "
                "memory_active_stroke_color memory_compressed_fill_color memory_compressed_stroke_color "
                "memory_free_fill_color memory_free_stroke_color memory_inactive_fill_color "
                "memory_inactive_stroke_color memory_wired_fill_color memory_wired_stroke_color "
                "scan_view_description_font scan_view_title_font scanning_category_font scanning_category_size_font "
                "scanning_path_font scanning_percent_font similar_configure_sort_color "
                "similar_detail_detail_title_font similar_watch_image_color sortby_button_font "
                "status_battery_title_font status_bg_color status_bg_gradual status_category_size_font "
                "status_charts_title_font status_circle_color status_circle_gradual status_circle_label_gradual "
                "status_computer_title_font status_review_button_font status_shadow_color status_shadow_color-1 "
                "status_tableview_percent_font status_tableview_title_font status_title_font table_date_font "
                "table_path_font table_size_font table_title_font top_bg_gradual top_productname_font "
                "top_select_btn_font top_transit_view_color top_unselect_btn_font trial_desc_font "
                "unarchive_view_bg_color unarchive_view_desc_font unarchive_view_desc_font1 "
                "unarchive_view_drop_bg_color unarchive_view_path_border_color unarchive_view_path_color "
                "unarchive_view_title_font wifi_desc_font wifi_righttop_feature_title_font wifi_speedview_bg_color "
                "wifi_speedview_name_label_font wifi_speedview_name_textfield_font "
                "wifi_speedview_testinfo_textfield_font1 wifi_speedview_wifiinfo_textfield_font "
                "wifi_speedview_wifiinfo_textfield_font1 wifi_sweepview_btn_font wifi_sweepview_name_textfield_font "
                "wifi_sweepview_subview_toptitle_font wifi_sweepview_subwindow_top_bg_color "
                "wifi_sweepview_subwindow_top_header_font wifi_sweepview_tableview_title_font wifi_title_font ")
                .split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Status rows: up to twelve disk kinds, counted from 0 or from 1.
        for (int i = 0; i <= 13; ++i)
            list << QStringLiteral("charts-color-%1").arg(i);
        return list;
    }();
    return keys;
}

// Edition and mode together form the file name of the list and also the name of the test, so both
// must be plain letters or digits.
struct ListCase {
    const char *edition;
    const char *mode;
};

// Every edition's theme list, light and dark.
constexpr ListCase kThemes[] = {{"ZentidyPro", "Light"},    {"ZentidyPro", "Dark"},   {"Zentidy", "Light"},
                                {"Zentidy", "Dark"},        {"Sweepdale", "Light"},   {"Sweepdale", "Dark"},
                                {"SweepdaleVorn", "Light"}, {"SweepdaleVorn", "Dark"}};

// Makes names such as ZentidyProLight. GoogleTest wants them unique within a suite, so no pair may
// appear twice in kThemes.
std::string themeName(const ::testing::TestParamInfo<ListCase> &info)
{
    return std::string(info.param.edition) + info.param.mode;
}

QVariantMap themeList(const ListCase &c)
{
    // The macro must be a string literal, as it is joined to the path at compile time. Zentidy and
    // Dark lead to ZentidyDarkUI.plist.
    const QString path = QStringLiteral(ZENTIDY_SOURCE_DIR "/resources/bundle/%1%2UI.plist")
                             .arg(QLatin1String(c.edition), QLatin1String(c.mode));
    const auto root = PropertyList::readFile(path);
    // An unreadable file and a root that is not a dictionary both give an empty map. Callers have
    // to check for that first, because a loop over an empty map would pass without testing
    // anything.
    return root && root->typeId() == QMetaType::QVariantMap ? root->toMap() : QVariantMap();
}

class ThemeListContents : public ::testing::TestWithParam<ListCase>
{};

} // namespace

TEST_P(ThemeListContents, HoldsEveryKeyInTheKindItsWordsAskFor)
{
    const QVariantMap map = themeList(GetParam());
    ASSERT_FALSE(map.isEmpty()) << GetParam().edition << GetParam().mode;
    // This loop starts from the file and catches entries that do not convert, even if the
    // vocabulary lacks them. The next one starts from the vocabulary and catches keys that the
    // file lacks.
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        QString error;
        EXPECT_TRUE(UIInfo::convert(it.key(), it.value(), &error)) << error.toStdString();
    }
    for (const QString &key : vocabulary()) {
        // A missing key ends the test at once, while the checks below carry on and report each
        // faulty field in one run.
        ASSERT_TRUE(map.contains(key)) << key.toStdString();
        const QVariantMap entry = map.value(key).toMap();
        // The words are looked for anywhere in the key, so endings such as font1 or gradual2 count
        // too. The rules add up: clean_scan_button_font needs an installed name, a size and a
        // balpha. A key spelled with "botton" does not fall under the button rule.
        if (key.contains(QLatin1String("font"))) {
            EXPECT_TRUE(themefont::isInstalled(entry.value("name").toString())) << key.toStdString();
            EXPECT_TRUE(entry.contains("size")) << key.toStdString();
        }
        if (key.contains(QLatin1String("gradual"))) {
            // A gradient needs two colours to run between. A missing "colors" gives an empty list
            // and fails here as well.
            EXPECT_GE(entry.value("colors").toList().size(), 2) << key.toStdString();
        }
        if (key.contains(QLatin1String("button"))) {
            EXPECT_TRUE(entry.contains("balpha")) << key.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Editions, ThemeListContents, ::testing::ValuesIn(kThemes), themeName);

namespace {

// Relative luminance as the web contrast rules define it, from 0 for black to 1 for white. The
// entry holds its channels as 0 to 255, and a missing channel counts as 0.
double luminance(const QVariantMap &c)
{
    const auto channel = [](double v) {
        v /= 255.0;
        // Turns the stored sRGB value into linear light, with a straight line near black and a
        // power curve above it. A channel of 128 is 0.502 of the range but gives only about 0.216.
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so white gives exactly the upper end. Green counts most because the
    // eye is most sensitive to it.
    return 0.2126 * channel(c.value("red").toDouble()) + 0.7152 * channel(c.value("green").toDouble())
        + 0.0722 * channel(c.value("blue").toDouble());
}

class ThemeContrast : public ::testing::TestWithParam<ListCase>
{};

} // namespace

// Texts set on a coloured pane stay readable on every colour of it: at
// least 3:1, the floor for large or bold text.
TEST_P(ThemeContrast, TextsOnGradientPanesAreReadable)
{
    const QVariantMap map = themeList(GetParam());
    ASSERT_FALSE(map.isEmpty());
    const QList<std::pair<const char *, const char *>> pairs{
        {"hide_descTopCustomViewTextField_font", "hide_setpascode_topview_bg_gradual"},
        {"hide_enterPasswordTopCUstomViewTextFiled_font", "hide_setpascode_topview_bg_gradual"},
    };
    for (const auto &[text, pane] : pairs) {
        const QVariantMap font = map.value(QLatin1String(text)).toMap();
        ASSERT_FALSE(font.isEmpty()) << text;
        // A font entry carries red, green and blue beside its name and size, so it can be passed
        // on as a colour.
        const double l1 = luminance(font);
        // Each stop is checked by itself. A pane without colours would bring no check here, but
        // the contents suite asks for at least two.
        for (const QVariant &stop : map.value(QLatin1String(pane)).toMap().value("colors").toList()) {
            const double l2 = luminance(stop.toMap());
            // The lighter colour goes on top whichever of the two it is, so the ratio is at least
            // 1. Adding 0.05 avoids a division by zero for black: white on black gives 1.05 / 0.05
            // = 21.
            const double ratio = (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05);
            EXPECT_GE(ratio, 4.5) << text << " on " << pane;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Editions, ThemeContrast, ::testing::ValuesIn(kThemes), themeName);

namespace {

// CIELAB of an sRGB colour entry (D65 white).
std::array<double, 3> lab(const QVariantMap &c)
{
    // Same curve as in luminance(), with a slightly higher threshold. For whole channel values
    // both choose the same branch: 10 / 255 = 0.0392 lies below both limits and 11 / 255 = 0.0431
    // above both.
    const auto linear = [](double v) {
        v /= 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const double r = linear(c.value("red").toDouble()), g = linear(c.value("green").toDouble()),
                 b = linear(c.value("blue").toDouble());
    // The divisors are the white point, so that white comes out near 1 on each axis: 0.4124 +
    // 0.3576 + 0.1805 = 0.9505. y needs none, since its weights add up to 1 already.
    const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    // A cube root, replaced by a straight line below about 0.0089, where the root would become too
    // steep. Both branches meet at that limit. For black f(0) is 16 / 116, which makes the
    // lightness exactly 0.
    const auto f = [](double t) { return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0; };
    // Lightness runs from 0 to 100. For a grey the three f values are nearly equal, so the other
    // two come out close to 0.
    return {116.0 * f(y) - 16.0, 500.0 * (f(x) - f(y)), 200.0 * (f(y) - f(z))};
}

double radians(double degrees)
{
    return degrees * M_PI / 180.0;
}

// The CIEDE2000 difference: about 1 is the least a viewer sees side by side.
double colourDifference(const QVariantMap &first, const QVariantMap &second)
{
    const auto [l1, a1, b1] = lab(first);
    const auto [l2, a2, b2] = lab(second);
    const double meanC = (std::hypot(a1, b1) + std::hypot(a2, b2)) / 2.0;
    // Nearly 0.5 for a pair of greys and nearly 0 for strong colours. It stretches the a axis by
    // up to half for dull pairs, so that small tints among greys count for more.
    const double g = 0.5 * (1.0 - std::sqrt(std::pow(meanC, 7) / (std::pow(meanC, 7) + std::pow(25.0, 7))));
    const double a1p = (1.0 + g) * a1, a2p = (1.0 + g) * a2;
    const double c1 = std::hypot(a1p, b1), c2 = std::hypot(a2p, b2);
    // Hue as an angle from 0 up to 360. atan2 alone would give negative angles for half the
    // circle, and the mean below relies on this range.
    const auto hue = [](double b, double a) {
        const double h = std::atan2(b, a) * 180.0 / M_PI;
        return h < 0 ? h + 360.0 : h;
    };
    const double h1 = hue(b1, a1p), h2 = hue(b2, a2p);
    // These starting values hold when one colour is a pure grey. A grey has no hue of its own and
    // its angle is 0, so the sum is simply the hue of the other colour.
    double dh = 0.0, meanH = h1 + h2;
    if (c1 * c2 != 0.0) {
        // Takes the short way round the circle: from 350 to 10 the plain difference is -340, which
        // becomes 20.
        dh = h2 - h1;
        if (dh > 180.0)
            dh -= 360.0;
        else if (dh < -180.0)
            dh += 360.0;
        // The mean has to lie on the short way too. For 350 and 10 the sum is 360, so the result
        // is (360 - 360) / 2 = 0, where the plain mean would be 180, on the opposite side.
        meanH = std::abs(h1 - h2) <= 180.0 ? (h1 + h2) / 2.0
                                           : (h1 + h2 < 360.0 ? (h1 + h2 + 360.0) / 2.0 : (h1 + h2 - 360.0) / 2.0);
    }
    // dH turns the hue angle into a distance on the scale of the other two. It grows with the
    // chroma of both colours, because the same angle lies further apart on a wider circle. Its
    // sign is kept, as the mixed term at the end needs it.
    const double dL = l2 - l1, dC = c2 - c1, dH = 2.0 * std::sqrt(c1 * c2) * std::sin(radians(dh / 2.0));
    const double meanL = (l1 + l2) / 2.0, meanCp = (c1 + c2) / 2.0;
    // Lets the weight of a hue difference depend on the mean hue, since the eye does not tell hues
    // apart equally well all round the circle.
    const double t = 1.0 - 0.17 * std::cos(radians(meanH - 30.0)) + 0.24 * std::cos(radians(2.0 * meanH))
        + 0.32 * std::cos(radians(3.0 * meanH + 6.0)) - 0.20 * std::cos(radians(4.0 * meanH - 63.0));
    // A bell curve around hue 275, in the blues: 30 at its peak, about 11 at 25 degrees to either
    // side and practically 0 elsewhere.
    const double rotation = 30.0 * std::exp(-std::pow((meanH - 275.0) / 25.0, 2));
    const double rc = 2.0 * std::sqrt(std::pow(meanCp, 7) / (std::pow(meanCp, 7) + std::pow(25.0, 7)));
    // Smallest at a mean lightness of 50, where it is 1, and about 1.75 at either end. For black
    // against white the mean is 50, so the difference of 100 goes through undivided.
    const double sl = 1.0 + 0.015 * std::pow(meanL - 50.0, 2) / std::sqrt(20.0 + std::pow(meanL - 50.0, 2));
    // Strong colours need a larger difference to look different: a mean chroma of 40 divides dC by
    // 2.8.
    const double sc = 1.0 + 0.045 * meanCp, sh = 1.0 + 0.015 * meanCp * t;
    const double rt = -std::sin(radians(2.0 * rotation)) * rc;
    // The last term links chroma and hue. It matters only for strong blues, where rt is clearly
    // below zero, and it can lower or raise the result depending on the signs of dC and dH.
    return std::sqrt(std::pow(dL / sl, 2) + std::pow(dC / sc, 2) + std::pow(dH / sh, 2) + rt * (dC / sc) * (dH / sh));
}

class ThemeRingColours : public ::testing::TestWithParam<ListCase>
{};

} // namespace

TEST(ColourDifference, MatchesPublishedPairs)
{
    const auto rgb = [](int r, int g, int b) { return QVariantMap{{"red", r}, {"green", g}, {"blue", b}}; };
    // Equal colours make each of the three differences 0, so the exact comparison holds without a
    // tolerance.
    EXPECT_DOUBLE_EQ(colourDifference(rgb(6, 182, 212), rgb(6, 182, 212)), 0.0);
    // Black against white is 100 in CIEDE2000.
    EXPECT_NEAR(colourDifference(rgb(0, 0, 0), rgb(255, 255, 255)), 100.0, 0.1);
    // Close hues read close, far hues far.
    EXPECT_LT(colourDifference(rgb(14, 165, 233), rgb(6, 182, 212)), 14.0);
    EXPECT_GT(colourDifference(rgb(239, 68, 68), rgb(34, 197, 94)), 40.0);
}

// A ring's slices (and the table's swatches beside them) take the
// "charts-color-" entries in turn, the last slice the base colour: any two
// of them may lie side by side, so each pair must read as two colours.
TEST_P(ThemeRingColours, AreToldApartPairwise)
{
    const QVariantMap map = themeList(GetParam());
    ASSERT_FALSE(map.isEmpty());
    QStringList keys;
    // The keys come from the file and not from the vocabulary, so a colour added to a list is
    // compared with the others without a change here.
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (it.key().startsWith(QLatin1String("charts-color-")))
            keys << it.key();
    ASSERT_TRUE(keys.contains("charts-color-end"));
    // Twelve slices and the base colour make thirteen. The check also keeps the loops below from
    // passing on a list too short to fill the ring.
    ASSERT_GE(keys.size(), 13) << "the disk ring's twelve kinds";
    // Below about 14 neighbouring hues such as sky and cyan read as one.
    constexpr double kClearly = 14.0;
    // j starts after i, so each pair is compared once and no colour with itself: thirteen keys
    // make 78 comparisons. Pairs that are too close do not end the loop, so a single run names
    // them all.
    for (qsizetype i = 0; i < keys.size(); ++i)
        for (qsizetype j = i + 1; j < keys.size(); ++j)
            EXPECT_GE(colourDifference(map.value(keys[i]).toMap(), map.value(keys[j]).toMap()), kClearly)
                << keys[i].toStdString() << " and " << keys[j].toStdString();
}

INSTANTIATE_TEST_SUITE_P(Editions, ThemeRingColours, ::testing::ValuesIn(kThemes), themeName);
