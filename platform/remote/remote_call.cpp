/*
 * Gives a method's handler typed access to the parameters of one call. Each parameter accessor
 * goes through Slot, which checks the position and the declared kind and raises std::logic_error
 * on a mismatch, so a wrong read never yields a field of another kind. The constructor insists on
 * one value per declared parameter, which Slot relies on when it indexes the values.
 */
#include "platform/remote/remote_call.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

namespace {

bool IsText(ParamKind kind) { return kind == ParamKind::Text || kind == ParamKind::VarText; }
bool IsInteger(ParamKind kind) { return kind == ParamKind::Integer; }
// Takes Integer as well, since both kinds are read from the same `integer` field; the reverse is
// refused, so Integer() does not narrow a parameter declared Int64.
bool IsInt64(ParamKind kind) { return kind == ParamKind::Int64 || kind == ParamKind::Integer; }
bool IsBoolean(ParamKind kind) { return kind == ParamKind::Boolean; }
bool IsFloat(ParamKind kind) { return kind == ParamKind::Float; }
bool IsDateTime(ParamKind kind) {
  return kind == ParamKind::DateTime || kind == ParamKind::Date || kind == ParamKind::Time;
}
bool IsOutput(ParamKind kind) { return IsOutputKind(kind); }

}  // namespace

RemoteCall::RemoteCall(const RemoteMethod& method, std::vector<RemoteValue> values,
                       std::shared_ptr<RemoteSession> session)
    : method_(method), values_(std::move(values)), session_(std::move(session)) {
  if (values_.size() != method_.params.size())
    throw std::logic_error("Remote method " + method_.name + " called with a wrong number of slots");
}

const RemoteValue& RemoteCall::Slot(std::size_t index, bool (*accepts)(ParamKind)) const {
  if (index >= method_.params.size() || !accepts(method_.params[index].kind))
    throw std::logic_error("Remote method " + method_.name + " has no parameter " + std::to_string(index) +
                           " of the kind read");
  return values_[index];
}

const std::string& RemoteCall::Text(std::size_t index) const { return Slot(index, IsText).text; }

std::int32_t RemoteCall::Integer(std::size_t index) const {
  return static_cast<std::int32_t>(Slot(index, IsInteger).integer);
}

std::int64_t RemoteCall::Int64(std::size_t index) const { return Slot(index, IsInt64).integer; }

bool RemoteCall::Boolean(std::size_t index) const { return Slot(index, IsBoolean).boolean; }

double RemoteCall::Float(std::size_t index) const { return Slot(index, IsFloat).number; }

TDateTime RemoteCall::DateTime(std::size_t index) const { return Slot(index, IsDateTime).number; }

const nlohmann::ordered_json& RemoteCall::Json(std::size_t index) const {
  // Static, so the reference returned for an absent value stays valid after the call.
  static const nlohmann::ordered_json kNull;
  const RemoteValue& slot = Slot(index, IsJsonKind);
  return slot.json ? *slot.json : kNull;
}

// The pointer leads to the object the slot holds, so what the handler removes through it is gone
// for later Json() calls too.
nlohmann::ordered_json* RemoteCall::ConsumableJson(std::size_t index) const {
  return Slot(index, IsJsonKind).json.get();
}

void RemoteCall::SetOutput(std::size_t index, std::string text) {
  // Called for its check alone: a position that is not an output raises before anything is stored.
  Slot(index, IsOutput);
  values_[index].text = std::move(text);
}

const std::string& RemoteCall::Output(std::size_t index) const { return Slot(index, IsOutput).text; }

RemoteSession& RemoteCall::Session() const {
  if (!method_.needs_session || !session_)
    throw std::logic_error("Remote method " + method_.name + " is declared without a session");
  return *session_;
}
