#include "core/PropertyList.h"
#include "ui/kit/ThemeFont.h"
#include "ui/kit/UIInfo.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cmath>

namespace {

// Every theme key a screen of the application looks up.
const QStringList &vocabulary()
{
    static const QStringList keys = [] {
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

struct ListCase {
    const char *edition;
    const char *mode;
};

class ThemeListContents : public ::testing::TestWithParam<ListCase>
{};

} // namespace

TEST_P(ThemeListContents, HoldsEveryKeyInTheKindItsWordsAskFor)
{
    const QString path = QStringLiteral(ZENTIDY_SOURCE_DIR "/resources/bundle/%1%2UI.plist")
                             .arg(QLatin1String(GetParam().edition), QLatin1String(GetParam().mode));
    const auto root = PropertyList::readFile(path);
    ASSERT_TRUE(root && root->typeId() == QMetaType::QVariantMap) << path.toStdString();
    const QVariantMap map = root->toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        QString error;
        EXPECT_TRUE(UIInfo::convert(it.key(), it.value(), &error)) << error.toStdString();
    }
    for (const QString &key : vocabulary()) {
        ASSERT_TRUE(map.contains(key)) << key.toStdString();
        const QVariantMap entry = map.value(key).toMap();
        if (key.contains(QLatin1String("font"))) {
            EXPECT_TRUE(themefont::isInstalled(entry.value("name").toString())) << key.toStdString();
            EXPECT_TRUE(entry.contains("size")) << key.toStdString();
        }
        if (key.contains(QLatin1String("gradual"))) {
            EXPECT_GE(entry.value("colors").toList().size(), 2) << key.toStdString();
        }
        if (key.contains(QLatin1String("button"))) {
            EXPECT_TRUE(entry.contains("balpha")) << key.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Editions, ThemeListContents,
                         ::testing::Values(ListCase{"ZentidyPro", "Light"}, ListCase{"ZentidyPro", "Dark"},
                                           ListCase{"Zentidy", "Light"}, ListCase{"Zentidy", "Dark"},
                                           ListCase{"Sweepdale", "Light"}, ListCase{"Sweepdale", "Dark"},
                                           ListCase{"SweepdaleVorn", "Light"}, ListCase{"SweepdaleVorn", "Dark"}),
                         [](const auto &info) { return std::string(info.param.edition) + info.param.mode; });

namespace {

double luminance(const QVariantMap &c)
{
    const auto channel = [](double v) {
        v /= 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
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
    const QString path = QStringLiteral(ZENTIDY_SOURCE_DIR "/resources/bundle/%1%2UI.plist")
                             .arg(QLatin1String(GetParam().edition), QLatin1String(GetParam().mode));
    const auto root = PropertyList::readFile(path);
    ASSERT_TRUE(root);
    const QVariantMap map = root->toMap();
    const QList<std::pair<const char *, const char *>> pairs{
        {"hide_descTopCustomViewTextField_font", "hide_setpascode_topview_bg_gradual"},
        {"hide_enterPasswordTopCUstomViewTextFiled_font", "hide_setpascode_topview_bg_gradual"},
    };
    for (const auto &[text, pane] : pairs) {
        const QVariantMap font = map.value(QLatin1String(text)).toMap();
        ASSERT_FALSE(font.isEmpty()) << text;
        const double l1 = luminance(font);
        for (const QVariant &stop : map.value(QLatin1String(pane)).toMap().value("colors").toList()) {
            const double l2 = luminance(stop.toMap());
            const double ratio = (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05);
            EXPECT_GE(ratio, 4.5) << text << " on " << pane;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Editions, ThemeContrast,
                         ::testing::Values(ListCase{"ZentidyPro", "Light"}, ListCase{"ZentidyPro", "Dark"},
                                           ListCase{"Zentidy", "Light"}, ListCase{"Zentidy", "Dark"},
                                           ListCase{"Sweepdale", "Light"}, ListCase{"Sweepdale", "Dark"},
                                           ListCase{"SweepdaleVorn", "Light"}, ListCase{"SweepdaleVorn", "Dark"}),
                         [](const auto &info) { return std::string(info.param.edition) + info.param.mode; });
