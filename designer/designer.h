#pragma once
// KelvaneDesigner: opens saved form data, shows the form with every control drawn by its own code,
// lets the designer select, move and resize controls, opens the skinned button's style page for the
// selected buttons, and saves the settings back.
#include <memory>
#include <string>
#include <vector>

#include "button/savedform.h"
#include "platform/formdata/formdata.h"
#include "platform/runtime/forms.h"
#include "stylepage/stylepage.h"

namespace kv {

class Designer : public DesignInput {
 public:
  enum MenuId : int { kMenuSave = 102, kMenuExit = 103, kMenuStyles = 201 };

  // Opens the form data at `path`; raises what reading or building it raises.
  explicit Designer(const std::wstring& path);
  ~Designer() override;

  Form& window() { return *window_; }
  SavedForm& form() { return form_; }
  const std::wstring& path() const { return path_; }
  bool dirty() const { return dirty_; }

  // Selection: a control, a label, or neither (the form itself).
  struct Item {
    SkinnedButton* button = nullptr;
    Label* label = nullptr;
    bool operator==(const Item& o) const { return button == o.button && label == o.label; }
  };
  const std::vector<Item>& selection() const { return selection_; }
  void Select(const Item& item, bool add);
  // The frame and handle windows now shown, as pixel rectangles of the form.
  struct Mark {
    int x, y, w, h;
  };
  std::vector<Mark> Marks() const;

  // The style page for the selected buttons, shown above the designer, which it disables; the
  // modal form runs it until it is closed.
  std::unique_ptr<StylePage> ShowStylePage();
  void EndStylePage(std::unique_ptr<StylePage> page);
  void RunStylePage();

  // Writes every control's settings back; new state images become picture files beside the others.
  // False (after telling the user) when it could not.
  bool Save();
  // Asks about unsaved changes: false keeps the designer open.
  bool QueryClose();

  // DesignInput
  void DesignMouseDown(UserControl* control, Label* label, int button, int shift, int x, int y) override;
  void DesignKeyDown(int keyCode, int shift) override;
  void DesignPropertyChanged() override { SetDirty(true); }

 private:
  class MarkWindow;
  void SetDirty(bool dirty);
  void UpdateTitle();
  void ShowMarks();
  void Nudge(int dx, int dy, bool resize);
  // Writes a picture as "<name>.new" beside the others and adds its final path to `staged`.
  std::wstring StagePicture(const std::wstring& objectName, const std::wstring& key, const std::vector<uint8_t>& bytes,
                            std::vector<std::wstring>& staged);

  std::wstring path_;
  std::wstring folder_;         // the form's folder
  std::wstring pictureFolder_;  // where its pictures are
  std::unique_ptr<FormDocument> doc_;
  std::unique_ptr<Form> window_;
  SavedForm form_;
  std::vector<Item> selection_;
  std::vector<std::unique_ptr<MarkWindow>> marks_, retired_;
  bool dirty_ = false;
};

// Entry: the form file from the command line, or from the Open dialog. Returns the exit code.
int KelvaneDesignerMain(const std::vector<std::wstring>& arguments);

}  // namespace kv
