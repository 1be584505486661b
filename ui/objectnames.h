// The object names of the main window's and the motor dialog's controls:
// the numbered names of the classic program, which tests and scripts find
// the controls by. The code names each control by its role; these say which
// legacy name each role keeps.
#pragma once

namespace pidmodel {

// The main window and its client area.
inline constexpr char kMainWindowName[] = "Form1";
inline constexpr char kSetpointBarName[] = "HScroll1";
inline constexpr char kSetpointCaptionName[] = "Label4";
inline constexpr char kKpCaptionName[] = "Label1";
inline constexpr char kKiCaptionName[] = "Label2";
inline constexpr char kKdCaptionName[] = "Label3";
inline constexpr char kKpBarName[] = "VScroll1";
inline constexpr char kKiBarName[] = "VScroll2";
inline constexpr char kKdBarName[] = "VScroll3";
inline constexpr char kKpReadoutName[] = "Label5";
inline constexpr char kKiReadoutName[] = "Label6";
inline constexpr char kKdReadoutName[] = "Label7";
inline constexpr char kSpringLoadName[] = "Check1";
inline constexpr char kGravityLoadName[] = "Check2";
inline constexpr char kFeedbackOptionName[] = "Option1";
inline constexpr char kOnOffOptionName[] = "Option2";
inline constexpr char kMotorSwitchName[] = "Command1";
inline constexpr char kLampName[] = "Shape1";
inline constexpr char kMotorPropertiesButtonName[] = "Command2";
inline constexpr char kTrendButtonName[] = "Command3";
inline constexpr char kLoopOptionsButtonName[] = "Command4";
inline constexpr char kTuningLabButtonName[] = "Command5";

// The motor dialog: its fields in `MotorFields` order, with their labels.
inline constexpr char kMotorDialogName[] = "Form2";
inline constexpr char kMotorFrameName[] = "Shape1";
inline constexpr char kMotorTitleName[] = "Label6";
inline constexpr char kAcceptButtonName[] = "Command1";
inline constexpr char kInertialMomentFieldName[] = "Text1";
inline constexpr char kFrictionConstantFieldName[] = "Text2";
inline constexpr char kSpringConstantFieldName[] = "Text3";
inline constexpr char kDcVoltageFieldName[] = "Text4";
inline constexpr char kIntegrationTimeFieldName[] = "Text5";
inline constexpr char kMotorConstantFieldName[] = "Text6";
inline constexpr char kInertialMomentLabelName[] = "Label1";
inline constexpr char kFrictionConstantLabelName[] = "Label2";
inline constexpr char kSpringConstantLabelName[] = "Label3";
inline constexpr char kDcVoltageLabelName[] = "Label4";
inline constexpr char kIntegrationTimeLabelName[] = "Label5";
inline constexpr char kMotorConstantLabelName[] = "Label7";

}  // namespace pidmodel
