/*
 * Two event paths, both wired in the constructor, keep the controls in step with the record. A
 * click goes through a confirmation to the field, and a state change of the data source goes to
 * ApplyState, which reads the state and the field afresh instead of remembering them. The handlers
 * capture this object and use its references, so the controls, page and data source must live as
 * long as they can run.
 */
#include "DefaultController.IW.h"

#include "IWUtilsEx.h"

#include <Framework.Texts.h>
#include <WebEvents.h>

TIWDefault_Controller::TIWDefault_Controller(TIWAppForm& aOwner, TIWButton& aButton, TIWLabel& aLabel,
                                             Framework::IDS& aDataSource)
    : TWebComponent(&aOwner), FButton(aButton), FLabel(aLabel), FDataSource(aDataSource), FForm(aOwner) {
  FLabel.Caption = Framework::Text(Framework::TTextId::ThisIsDefaultRecord);
  FButton.Css = AddCss(FButton.Css, "fw-bold");
  ChainEvent(FButton.OnAsyncClick, [this](TIWCustomControl&, const TIWParams&) { Click(); });
  // The handler is read, extended and written back, so one set earlier stays in the chain.
  Framework::IDS::TStateChange stateChange = FDataSource.OnStateChange();
  ChainEvent(stateChange, [this](TDataSetState) { ApplyState(); });
  FDataSource.SetOnStateChange(stateChange);
}

void TIWDefault_Controller::Click() {
  if (FDataSource.State() == TDataSetState::Browse) return;
  SwalConfirm(FForm, FButton.Caption, Framework::Text(Framework::TTextId::DoYouWantToSetTheCurrentRecordAsDefault), {},
              TIWSwalType::sw_Question, "SetAsDefault", [this](const TIWParams&) {
                FDataSource.FieldByName("IsDefault").SetAsBoolean(true);
                // Called directly because writing a field during an edit need not change the
                // state.
                ApplyState();
              });
}

void TIWDefault_Controller::ApplyState() {
  const TDataSetState state = FDataSource.State();
  // In other states the field is not read and the controls keep their last look.
  if (state != TDataSetState::Browse && state != TDataSetState::Edit && state != TDataSetState::Insert) return;
  const bool isDefault = FDataSource.FieldByName("IsDefault").AsBoolean();
  SetDisplay(FLabel, isDefault);
  SetDisplay(FButton, !isDefault);
  FButton.Enabled = state != TDataSetState::Browse;
}
