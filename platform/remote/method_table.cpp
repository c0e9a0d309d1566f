/*
 * Files each method under its ASCII-lowered name, and lowers the name asked for in the same way,
 * so "getItem" and "GETITEM" meet at one key. Add makes its checks before it stores anything, so a
 * refused method leaves the table as it was. The kind tests tell callers which parameters take a
 * client's value.
 */
#include "platform/remote/method_table.h"

#include <stdexcept>

namespace {

std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

}  // namespace

bool IsInputKind(ParamKind kind) { return kind != ParamKind::OutText; }

// A VarText is true here and in IsInputKind, so the two tests don't exclude each other.
bool IsOutputKind(ParamKind kind) { return kind == ParamKind::OutText || kind == ParamKind::VarText; }

bool IsJsonKind(ParamKind kind) {
  return kind == ParamKind::JsonObject || kind == ParamKind::JsonArray || kind == ParamKind::JsonValue;
}

MethodTable::MethodTable(std::string class_name) : class_name_(std::move(class_name)) {}

void MethodTable::Add(RemoteMethod method) {
  if (!method.handler) throw std::invalid_argument("Remote method " + method.name + " has no handler");
  if (method.result == ResultKind::Stream)
    for (const RemoteParam& param : method.params)
      if (IsOutputKind(param.kind))
        throw std::invalid_argument("Remote method " + method.name + " returns a stream beside its outputs");
  std::string key = LowerAscii(method.name);
  if (methods_.contains(key))
    throw std::invalid_argument("Remote method " + class_name_ + "." + method.name + " is declared twice");
  // The method has its own allocation, so a pointer given by Find stays valid while later calls to
  // Add rehash the map.
  methods_.emplace(std::move(key), std::make_unique<RemoteMethod>(std::move(method)));
}

const RemoteMethod* MethodTable::Find(std::string_view name) const {
  const auto found = methods_.find(LowerAscii(name));
  return found == methods_.end() ? nullptr : found->second.get();
}

bool MethodTable::IsClass(std::string_view name) const { return LowerAscii(name) == LowerAscii(class_name_); }
