#pragma once

#include "ui/shared/ui_services.h"

#include <QWidget>

// The help window (Form_Help): its pages on a tab strip, "閉じる" and the inquiry line.
// Created once, then only hidden and shown, so it keeps its page between uses.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(UiServices services, QWidget* parent = nullptr);

    // Brings the window to the front showing page `page` (1 to kPageCount) and selects its tab.
    void openAtPage(int page);
    // The page on show, or shown last before the window was hidden; 0 before any.
    int shownPage() const { return shownPage_; }

    static constexpr int kPageCount = 23;
    // The pages of the tools added to the tree screen.
    static constexpr int kChartPage = 13;
    static constexpr int kRelationshipPage = 14;
    static constexpr int kFamilyCheckPage = 15;
    static constexpr int kGedcomPage = 16;
    static constexpr int kFactsEntryPage = 17;
    static constexpr int kPrivacyPage = 18;
    static constexpr int kMemorialsPage = 19;
    static constexpr int kKosekiPage = 20;
    static constexpr int kDuplicatesPage = 21;
    static constexpr int kChangeFilesPage = 22;
    static constexpr int kSharingPage = 23;

private:
    void onTabChanged(int index);
    void showOnlyFrame(int page);
    void writeInquiryMail();

    struct Controls;
    int shownPage_ = 0; // none yet
    UiServices services_;
    Controls* controls_; // owned through Qt parenting
};
