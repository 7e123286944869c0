// The Build tab: the build log (one row per built file with its packed size, source size and
// ratio), the maximum part size, the Build button (Cancel while a build runs) and Save Log. The
// page is the build's log; the rest of the window is locked while a build runs.
#pragma once
#include "sheet.h"
#include "build_log.h"

class CBuilder;

class CBuildPage : public CBasePage, public CBuildLog
{
    DECLARE_DYNAMIC(CBuildPage)
public:
    explicit CBuildPage(CQuvSheet* pSheet);
    ~CBuildPage() override;

    void UpdateFromData() override;
    void OnPreferencesChanged() override { UpdateFromData(); }
    UINT GetDialogId() override;
    BOOL OnInitPage() override;
    CAnchorItem* GetAnchorTable() override;

    void AddLine(const char* pszText) override;
    void SetResult(UINT nStatusId, uint32_t nSize, uint32_t nPackedSize) override;
    // A line of the log that an unattended build also writes on the standard error.
    void AddNotice(const char* pszText) override;
    // A line of what was settled of a build that did not end, which an unattended build also
    // writes on the standard output.
    void AddSettled(const char* pszText) override;

    // Build, or Cancel while a build runs. Returns TRUE when the build wrote its output.
    BOOL RunBuild();
    void OnBuild() { RunBuild(); }
    void OnSaveLog();
    void OnChangeMaxFileSize();
    void OnOutputContextMenu(NMHDR* pNMHDR, LRESULT* pResult);
    void OnClearOutput();
    void OnSize(UINT nType, int cx, int cy);

    BOOL IsBuilding() const { return m_pRunningBuilder != NULL; }
    // Writes the log to a file, one line per row; FALSE when it cannot be created or written.
    BOOL WriteLog(const char* pszPath);

protected:
    void SetBuildingState(BOOL bBuilding);
    int m_nCurrentLine;
    CBuilder* m_pRunningBuilder;
    int m_nListWidth;
    BOOL m_bUpdating;
    DECLARE_MESSAGE_MAP()
};
