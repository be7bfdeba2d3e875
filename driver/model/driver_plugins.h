// The plug-ins that watch the engine's device commands and act around them, and the list through
// which the engine calls them at fixed points of its work. Every call comes on the engine's calling
// thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace tillon::driver {

class IDriverPlugin {
 public:
  virtual ~IDriverPlugin();
  virtual void SaveParams() = 0;
  virtual void LoadParams() = 0;
  virtual void Connect() = 0;
  virtual void Disconnect() = 0;
  // `Code` is the command code as a command record holds it.
  virtual void AfterCommand(int32_t Code) = 0;
  // Raising here stops the command: it is not sent, and the exception becomes its result.
  virtual void BeforeCommand(int32_t Code) = 0;
  // False while the plug-in is switched off and its command hooks would do nothing: the engine then
  // skips them, and the state snapshot it takes around each working plug-in.
  virtual bool Active() const { return true; }
};

// Holds a reference on every plug-in; clearing or freeing the list releases them. Each call runs
// the plug-ins in list order. BeforeCommand lets the first exception through and calls no further
// plug-in; every other call logs a plug-in's exception as an error line and goes on with the next.
class TDriverPlugins {
 public:
  void Clear() { FList.clear(); }
  void Add(std::shared_ptr<IDriverPlugin> Item) { FList.push_back(std::move(Item)); }
  int GetCount() const { return static_cast<int>(FList.size()); }
  IDriverPlugin& GetItem(int Index) const { return *FList.at(static_cast<size_t>(Index)); }

  void BeforeCommand(int32_t Code);
  void AfterCommand(int32_t Code);
  void Connect();
  void Disconnect();
  void SaveParams();
  void LoadParams();

 private:
  std::vector<std::shared_ptr<IDriverPlugin>> FList;
};

}  // namespace tillon::driver
