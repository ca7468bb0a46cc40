// The play script's commands for the level editor scene (see PlayScript.h):
//
//   brush NAME [N]               pick brush N (from 0) of the palette button NAME from its list
//                                (right click on the button, left click on the brush); without
//                                N a left click on the button
//   paint X1 Y1 [X2 Y2]          a left-button stroke over editor cells (column, row): along the
//                                row of the first cell to the column of the last, then along
//                                that column
//   erase X1 Y1 [X2 Y2]          the same with the right button
//   wheel X Y N [ctrl]           N wheel steps (negative: down) over a cell, left Ctrl held with
//                                "ctrl"
//   wait-scene NAME [MAX]        until the scene is EditorMode (the editor) or Threematch
//   key enter                    the keypad Enter key (the editor saves and plays)
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace crumbfall {

struct ScriptLine;

bool IsEditorScriptVerb(const std::string& verb);
// Empty when the arguments are right, else why not.
std::string CheckEditorScriptArgs(const ScriptLine& line);
// Carries the line out; `frame` runs one frame.
bool EditorScriptStep(const ScriptLine& line, std::string& why, const std::function<void()>& frame);
// The editor's state for the dump (null outside the editor).
nlohmann::json DumpEditorState();

}  // namespace crumbfall
