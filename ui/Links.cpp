#include "ui/Links.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dialog.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include "platform/FileManager.h"
#include "ui/SkinText.h"

namespace ui {

void OpenInBrowser(const std::wstring& url) {
  if (platform::OpenInBrowser(url)) return;
  ShowAddressToOpen(url, wxGetActiveWindow());
}

void ShowAddressToOpen(const std::wstring& url, wxWindow* parent) {
  wxWindow* owner = parent != nullptr ? wxGetTopLevelParent(parent) : nullptr;
  wxDialog dialog(owner, wxID_ANY, "Open in your browser", wxDefaultPosition, wxDefaultSize,
                  wxDEFAULT_DIALOG_STYLE);
  auto* text = new wxStaticText(&dialog, wxID_ANY,
                                "No web browser could be started. Open this address in your browser:");
  auto* address = new wxTextCtrl(&dialog, wxID_ANY, wxString(url), wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
  // Wide enough for the whole address, within reason; a longer one scrolls in its field.
  const int room = address->GetTextExtent(wxString(url)).x + dialog.FromDIP(24);
  address->SetMinSize(wxSize(std::clamp(room, dialog.FromDIP(360), dialog.FromDIP(720)), -1));
  auto* copy = new wxButton(&dialog, wxID_COPY, "&Copy");
  auto* close = new wxButton(&dialog, wxID_CLOSE, "Close");
  dialog.SetEscapeId(wxID_CLOSE);
  copy->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) {
    wxLogNull silence;
    if (!wxTheClipboard->Open()) return;
    wxTheClipboard->SetData(new wxTextDataObject(wxString(url)));
    wxTheClipboard->Close();
    copy->SetLabel("Copied");
  });
  close->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) { dialog.EndModal(wxID_CLOSE); });

  const int gap = dialog.FromDIP(12);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer();
  buttons->Add(copy, 0, wxRIGHT, gap / 2);
  buttons->Add(close, 0);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(text, 0, wxALL, gap);
  column->Add(address, 0, wxEXPAND | wxLEFT | wxRIGHT, gap);
  column->Add(buttons, 0, wxEXPAND | wxALL, gap);
  dialog.SetSizerAndFit(column);
  dialog.CentreOnParent();
  copy->SetDefault();
  copy->SetFocus();
  address->SelectAll();
  dialog.ShowModal();
}

bool OpenLink(const std::wstring& address, const LinkOpener& opener) {
  if (!IsUrl(address)) return false;
  if (opener)
    opener(address);
  else
    OpenInBrowser(address);
  return true;
}

}  // namespace ui
