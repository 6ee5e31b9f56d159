// Message boxes: a GtkMessageDialog with the buttons of the box's type.
#include "platform/gtk/GtkWindows.h"

namespace gtkhost {

namespace {

struct BoxState {
    int answer = 0;
    int cancelAnswer = 0;
    bool done = false;
};

bool UserIsFrench()
{
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_FRENCH;
}

const char* ButtonLabel(int id)
{
    bool french = UserIsFrench();
    switch (id) {
    case IDOK: return "_OK";
    case IDCANCEL: return french ? "_Annuler" : "_Cancel";
    case IDABORT: return french ? "A_bandonner" : "_Abort";
    case IDRETRY: return french ? "_Réessayer" : "_Retry";
    case IDIGNORE: return french ? "_Ignorer" : "_Ignore";
    case IDYES: return french ? "_Oui" : "_Yes";
    case IDNO: return french ? "_Non" : "_No";
    default: return "?";
    }
}

GtkMessageType MessageTypeOf(UINT type)
{
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return GTK_MESSAGE_ERROR;
    case MB_ICONQUESTION: return GTK_MESSAGE_QUESTION;
    case MB_ICONEXCLAMATION: return GTK_MESSAGE_WARNING;
    case MB_ICONASTERISK: return GTK_MESSAGE_INFO;
    default: return GTK_MESSAGE_OTHER;
    }
}

// The icon of the box's type, from the icon theme (GTK 3 draws none for
// the message type itself).
const char* IconNameOf(UINT type)
{
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return "dialog-error";
    case MB_ICONQUESTION: return "dialog-question";
    case MB_ICONEXCLAMATION: return "dialog-warning";
    case MB_ICONASTERISK: return "dialog-information";
    default: return nullptr;
    }
}

// The icon left of the text, at its top, as Windows places it.
void AddIcon(GtkWidget* box, UINT type)
{
    const char* name = IconNameOf(type);
    GtkWidget* text = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(box));
    GtkWidget* row = text ? gtk_widget_get_parent(text) : nullptr;
    if (!name || !row || !GTK_IS_BOX(row))
        return;
    GtkWidget* image = gtk_image_new_from_icon_name(name, GTK_ICON_SIZE_DIALOG);
    gtk_widget_set_name(image, "message-box-icon");
    gtk_widget_set_valign(image, GTK_ALIGN_START);
    gtk_box_pack_start(GTK_BOX(row), image, FALSE, FALSE, 0);
    gtk_box_reorder_child(GTK_BOX(row), image, 0);
}

// Our buttons answer their ids (all positive).
void OnResponse(GtkDialog*, gint response, gpointer data)
{
    auto* state = static_cast<BoxState*>(data);
    if (response > 0) {
        state->answer = response;
        state->done = true;
    }
}

// Escape and closing the box answer what the type allows; a box without
// that answer (MB_YESNO) stays. The box is never destroyed here.
gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data)
{
    auto* state = static_cast<BoxState*>(data);
    if (state->cancelAnswer) {
        state->answer = state->cancelAnswer;
        state->done = true;
    }
    return TRUE;
}

} // namespace

int MessageBox(const std::wstring& text, const std::wstring& caption, UINT type)
{
    if (!OpenDisplay())
        return 0;
    std::wstring shown = text;
    std::erase(shown, L'\r');
    GtkWindow* owner = InnermostModal();
    GtkWidget* box = gtk_message_dialog_new(
        owner, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        MessageTypeOf(type), GTK_BUTTONS_NONE, "%s", ToUtf8(shown).c_str());
    gtk_window_set_title(GTK_WINDOW(box), ToUtf8(caption).c_str());
    AddIcon(box, type);
    for (int id : win32::host::MessageBoxButtons(type))
        gtk_dialog_add_button(GTK_DIALOG(box), ButtonLabel(id), id);
    int defaultAnswer = win32::host::MessageBoxDefault(type);
    gtk_dialog_set_default_response(GTK_DIALOG(box), defaultAnswer);

    BoxState state;
    state.cancelAnswer = win32::host::MessageBoxCancelAnswer(type);
    g_signal_connect(box, "response", G_CALLBACK(OnResponse), &state);
    g_signal_connect(box, "delete-event", G_CALLBACK(OnDelete), &state);
    gtk_widget_show_all(box);
    if (GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(box), defaultAnswer))
        gtk_widget_grab_focus(button);

    PushModal(GTK_WINDOW(box));
    InstallMessageWaker();
    while (!state.done)
        g_main_context_iteration(nullptr, TRUE);
    PopModal(GTK_WINDOW(box));
    gtk_widget_destroy(box);
    return state.answer;
}

} // namespace gtkhost
