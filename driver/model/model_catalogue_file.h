// The per-model values of the model catalogue come from "Models.xml" beside the driver's module:
//
//   <Root>
//     <UseModelsInfo Value="1"/>
//     <Models>
//       <Model Name="...">
//         <ModelID Value="16"/>
//         <CapPresenter Value="0"/>            a parameter by its name
//         <OperRegNumber12 Value="..."/>       a register by its name and number
//       </Model>
//     </Models>
//   </Root>
//
// A model in the file only overrides values; whatever it does not mention stays built in. The file
// is written in code page 1251.
#pragma once

#include <QString>

namespace tillon::driver {

class TPrinterModels;

// Appends the models of the file to `models`, sorted by model number. Never raises: a missing or
// broken file leaves what was read so far and logs a debug line; a broken model element is left out
// and logged as an error line with its XML text.
void LoadModelsXml(TPrinterModels& models, const QString& fileName);

// Writes the catalogue, sorted by model number, replacing the file: every built-in parameter of each
// model, and a register's name only when it differs from the built-in one. A failure is logged as an
// error line; nothing is raised.
void SaveModelsXml(TPrinterModels& models, const QString& fileName);

}  // namespace tillon::driver
