// The main dialog: its data, initialisation, texts, logo, painting and the
// display of progress.
#include "app/CVelkUpdateDlg.h"

#include "app/AppMessages.h"
#include "app/ErrorOutput.h"
#include "app/LogoPlacement.h"
#include "app/ProgressMessage.h"
#include "support/PathAndVersion.h"
#include "support/SystemInfo.h"

#include <algorithm>
#include <climits>
#include <cstdint>

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

// Pixels of this colour in a logo image are transparent.
constexpr COLORREF kLogoMaskColour = RGB(255, 0, 234);

// The point size of the status line and the progress text, in tenths.
constexpr int kTextFontSize = 100;

// At most this many characters in each edit box.
constexpr int kMaxCredentialLength = 50;

// The controls of the two groups that take turns.
constexpr int kLoginControls[] = {IDOK, IDCANCEL, IDC_USERNAME_LABEL, IDC_PASSWORD_LABEL,
                                 IDC_USERNAME, IDC_PASSWORD};
constexpr int kProgressControls[] = {IDC_PROGRESS, IDC_PROGRESS_TEXT, IDC_STATUS};

} // namespace

// ---------------------------------------------------------------------------
// CVelkUpdateDlg: construction and destruction
// ---------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CVelkUpdateDlg, CDialogEx)
    ON_WM_PAINT()
    ON_WM_NCHITTEST()
    ON_WM_QUERYDRAGICON()
    ON_BN_CLICKED(IDOK, &CVelkUpdateDlg::OnBnClickedOk)
    ON_BN_CLICKED(IDCANCEL, &CVelkUpdateDlg::OnBnClickedCancel)
    ON_MESSAGE(WM_RUN_BATCH_FILE, &CVelkUpdateDlg::OnRunBatchFile)
    ON_MESSAGE(WM_UPDATE_FINISHED, &CVelkUpdateDlg::OnUpdateFinished)
    ON_MESSAGE(WM_UPDATE_PROGRESS, &CVelkUpdateDlg::OnProgress)
END_MESSAGE_MAP()

CVelkUpdateDlg::CVelkUpdateDlg(CWnd* parent)
    : CDialogEx(IDD, parent),
      appIcon(LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_MAINFRAME))),
      buttonIcon(LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDI_UPDATE)))
{
}

CVelkUpdateDlg::~CVelkUpdateDlg()
{
    // A window still there (a modeless use) goes first, while everything
    // its last messages use is alive.
    if (m_hWnd)
        DestroyWindow();
    CPngImage::CleanUp();
    // The members then go in reverse order: font, log, engine, callback,
    // progress control, logo, parameters.
}

void CVelkUpdateDlg::DoDataExchange(CDataExchange* dx)
{
    CDialogEx::DoDataExchange(dx);
    DDX_Control(dx, IDC_PROGRESS, progress);
    DDX_Text(dx, IDC_USERNAME, params.userName);
    DDV_MaxChars(dx, params.userName, kMaxCredentialLength);
    DDX_Text(dx, IDC_PASSWORD, params.password);
    DDV_MaxChars(dx, params.password, kMaxCredentialLength);
}

// ---------------------------------------------------------------------------
// Initialisation
// ---------------------------------------------------------------------------

BOOL CVelkUpdateDlg::OnInitDialog()
{
    // The base's data exchange, the icons, the bar counting in pixels.
    CDialogEx::OnInitDialog();
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(appIcon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(appIcon));
    CRect bar;
    progress.GetClientRect(&bar);
    progressWidth = bar.Width();
    progress.SetRange32(0, progressWidth);

    // The folder that is updated is the current one.
    params.applicationFolder = GetCurrentFolder();

    // The log, outside the boundary below.
    try {
        OpenLogFile();
    } catch (...) {
        // Without a log the switches still decide whether a box may wait
        // for a user, and what the exit status says.
        const std::exception_ptr error = std::current_exception();
        try {
            ParseCommandLine();
        } catch (...) {
        }
        EndAfterFailedStart(error);
        return TRUE;
    }

    try {
        ParseCommandLine();
        CreateProgressCallback();

        // The font of the status line and of the progress text.
        auto font = std::make_unique<CFont>();
        font->CreatePointFont(kTextFontSize, L"MS Shell Dlg");
        textFont = std::move(font);
        const WPARAM fontHandle = reinterpret_cast<WPARAM>(textFont->GetSafeHandle());
        GetDlgItem(IDC_STATUS)->SendMessage(WM_SETFONT, fontHandle, TRUE);
        GetDlgItem(IDC_PROGRESS_TEXT)->SendMessage(WM_SETFONT, fontHandle, TRUE);

        // The decimal comma follows the user's locale.
        wchar_t language[32] = {};
        params.frenchUi =
            GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SENGLANGUAGE, language, 32) > 0 &&
            CString(language) == L"French";

        LoadControlTexts();
        GetDlgItem(IDOK)->SendMessage(BM_SETIMAGE, IMAGE_ICON,
                                      reinterpret_cast<LPARAM>(buttonIcon));
        PlaceLogo();

        // Wait, start once the loop runs, or run the whole update now.
        if (!params.silentMode) {
            if (!params.userName.IsEmpty() && !params.password.IsEmpty() &&
                !params.software.IsEmpty())
                PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        } else {
            OnBnClickedOk();
            OnCancel();
        }
    } catch (...) {
        std::exception_ptr error = std::current_exception();
        if (callback)
            ReportException(error, L"Dialog initialization");
        else
            EndAfterFailedStart(error);
    }
    return TRUE;
}

void CVelkUpdateDlg::EndAfterFailedStart(std::exception_ptr error)
{
    // Without a callback no update could report anything: the dialog ends
    // before it is shown. A "/silent" run has nobody to answer a box, and
    // perhaps no log: the script that started it reads why on standard error.
    const CString text = GetExceptionText(error);
    if (params.silentMode)
        WriteErrorOutput(text);
    else
        AfxMessageBox(text, MB_ICONSTOP);
    EndDialog(IDCANCEL);
}

void CVelkUpdateDlg::OpenLogFile()
{
    const CString path = CombinePath(params.applicationFolder, L"VelkUpdate.log");
    auto opened = std::make_unique<CLogFile>(path);
    EmptyLogFileIfStale(path);
    log = std::move(opened);
}

void CVelkUpdateDlg::CreateProgressCallback()
{
    callback = std::make_unique<CReportProgressCallback>(m_hWnd, log.get());
}

void CVelkUpdateDlg::ReportException(std::exception_ptr error, const wchar_t* tag)
{
    if (!callback)
        return;
    ReportRecord record;
    record.kind = ReportKind::GeneralError;
    record.error = std::move(error);
    record.tag = tag;
    callback->Report(record);
}

void CVelkUpdateDlg::PostNcDestroy()
{
    WriteLog(IDS_CLOSING_MAIN_WINDOW);
    CDialogEx::PostNcDestroy();
}

void CVelkUpdateDlg::WriteLog(const CString& text)
{
    if (log)
        log->Write(text, nullptr);
}

void CVelkUpdateDlg::WriteLog(UINT stringId)
{
    CString text;
    text.LoadString(stringId);
    WriteLog(text);
}

// ---------------------------------------------------------------------------
// Texts and logo
// ---------------------------------------------------------------------------

void CVelkUpdateDlg::LoadControlTexts()
{
    CString title;
    title.LoadString(IDS_DIALOG_TITLE);
    SetWindowText(title);
    SetItemTextFromResource(IDC_USERNAME_LABEL, IDS_USERNAME_LABEL);
    SetItemTextFromResource(IDC_PASSWORD_LABEL, IDS_PASSWORD_LABEL);

    // "   &Install" or "   &Update": the blanks keep the text off the icon.
    const bool install =
        params.installMode || params.userName.IsEmpty() || params.password.IsEmpty();
    CString action;
    action.LoadString(install ? IDS_INSTALL : IDS_UPDATE);
    SetDlgItemText(IDOK, L"   " + action);

    SetItemTextFromResource(IDCANCEL, IDS_CANCEL);
    SetItemTextFromResource(IDC_STATUS, IDS_DOWNLOAD_IN_PROGRESS);
    CString version;
    version.Format(IDS_VERSION, GetModuleFileVersion());
    SetDlgItemText(IDC_VERSION, version);
}

void CVelkUpdateDlg::SetItemTextFromResource(int controlId, UINT stringId)
{
    CString text;
    text.LoadString(stringId);
    SetDlgItemText(controlId, text);
}

void CVelkUpdateDlg::PlaceLogo()
{
    // The area above the status line, with the status line's side margin
    // on all four sides.
    CRect area;
    GetClientRect(&area);
    CRect status;
    GetDlgItem(IDC_STATUS)->GetWindowRect(&status);
    ScreenToClient(&status);
    area.bottom = status.top;
    area.DeflateRect(status.left, status.left);

    CPngImage image;
    BITMAP bitmap{};
    if (!image.Load(ChooseLogoImage(area.Width(), area.Height())) || !image.GetBitmap(&bitmap))
        return;
    const CPoint at = ::PlaceLogo(area, bitmap.bmWidth, bitmap.bmHeight);
    logoX = at.x;
    logoY = at.y;
    logo.Create(bitmap.bmWidth, bitmap.bmHeight, ILC_COLOR32 | ILC_MASK, 1, 0);
    logo.Add(&image, kLogoMaskColour);
}

// ---------------------------------------------------------------------------
// Progress
// ---------------------------------------------------------------------------

void CVelkUpdateDlg::ShowProgressControls(bool busy)
{
    for (int id : kLoginControls)
        GetDlgItem(id)->ShowWindow(busy ? SW_HIDE : SW_SHOWNORMAL);
    for (int id : kProgressControls)
        GetDlgItem(id)->ShowWindow(busy ? SW_SHOWNORMAL : SW_HIDE);
}

void CVelkUpdateDlg::UpdateProgress(std::int64_t done, std::int64_t total)
{
    // No byte count: the marquee, switched on once.
    if (done == -1 && total == -1) {
        if (lastProgressPos != -1) {
            progress.ModifyStyle(0, PBS_MARQUEE);
            progress.SetMarquee(TRUE, 0);
            lastProgressPos = -1;
        }
        SetDlgItemText(IDC_PROGRESS_TEXT, L"");
        return;
    }

    // The unit from the total alone; 1048576 bytes are still kilobytes.
    float shownDone = static_cast<float>(done);
    float shownTotal = static_cast<float>(total);
    UINT unitId = IDS_BYTES;
    if (total > 1048576) {
        shownDone *= 1.0f / 1048576.0f;
        shownTotal *= 1.0f / 1048576.0f;
        unitId = IDS_MEGABYTES;
    } else if (total > 1024) {
        shownDone *= 1.0f / 1024.0f;
        shownTotal *= 1.0f / 1024.0f;
        unitId = IDS_KILOBYTES;
    }
    CString unit;
    unit.LoadString(unitId);
    CString text;
    text.Format(IDS_DOWNLOAD_PROGRESS, shownDone, shownTotal, unit);
    if (params.frenchUi)
        text.Replace(L'.', L',');

    // The bar counts pixels and stops at its ends; counts beyond 32 bits are
    // halved together until MulDiv takes them.
    int position = 0;
    if (total > 0 && done >= total) {
        position = progressWidth;
    } else if (total > 0 && done > 0) {
        std::int64_t barDone = done;
        std::int64_t barTotal = total;
        while (barTotal > INT_MAX) {
            barDone /= 2;
            barTotal /= 2;
        }
        position = MulDiv(static_cast<int>(barDone), progressWidth, static_cast<int>(barTotal));
    }
    position = std::clamp(position, 0, progressWidth);
    if (position != lastProgressPos) {
        if (lastProgressPos == -1) {
            progress.ModifyStyle(PBS_MARQUEE, 0);
            progress.SetMarquee(FALSE, 0);
        }
        progress.SetPos(position);
        lastProgressPos = position;
    }

    SetDlgItemText(IDC_PROGRESS_TEXT, text);
}

LRESULT CVelkUpdateDlg::OnProgress(WPARAM wParam, LPARAM lParam)
{
    std::int64_t done = 0;
    std::int64_t total = 0;
    UnpackProgress(wParam, lParam, done, total);
    UpdateProgress(done, total);
    // Shown: the callback may send the latest count.
    if (callback)
        callback->ProgressShown();
    return 0;
}

// ---------------------------------------------------------------------------
// Painting and moving
// ---------------------------------------------------------------------------

void CVelkUpdateDlg::OnPaint()
{
    if (IsIconic()) {
        CPaintDC dc(this);
        SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
        CRect client;
        GetClientRect(&client);
        const int x = (client.Width() - GetSystemMetrics(SM_CXICON) + 1) / 2;
        const int y = (client.Height() - GetSystemMetrics(SM_CYICON) + 1) / 2;
        dc.DrawIcon(x, y, appIcon);
    } else {
        CDialogEx::OnPaint();
    }
    if (logo.GetImageCount() > 0) {
        CClientDC dc(this);
        logo.Draw(&dc, 0, CPoint(logoX, logoY), ILD_NORMAL);
    }
}

LRESULT CVelkUpdateDlg::OnNcHitTest(CPoint point)
{
    // No title bar: the free surface moves the window.
    const LRESULT hit = CDialogEx::OnNcHitTest(point);
    return hit == HTCLIENT ? HTCAPTION : hit;
}

HCURSOR CVelkUpdateDlg::OnQueryDragIcon()
{
    return static_cast<HCURSOR>(appIcon);
}
