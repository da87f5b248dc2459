#pragma once

#include <string>

class MonoBehaviour;
class Object;

// Field values a description gives an engine object: a JSON object whose
// members are the object's serialized field names.

// Sets the fields through the object's own transfer routine; false with the
// reason in error. This is the JSON transfer reader's job: the code that has
// that reader installs it (null removes it). Until one is installed, a
// description that sets fields is refused.
using DescriptionFieldApplier = bool (*)(Object& object, const std::string& jsonObject, std::string& error);
void SetDescriptionFieldApplier(DescriptionFieldApplier applier);

// Checks every member against the fields of the object's type tree (so that a
// misspelt name never passes silently), then applies them. False with the
// member's name in member (empty when the reason concerns the whole object)
// and the reason in reason.
bool ApplyDescriptionFields(Object& object, const std::string& jsonObject, std::string& member, std::string& reason);

// Field values of a script component's managed instance: the members are the
// serialized fields of its script class. Setting them is the JSON read of
// managed objects; the code that has that read installs it (null removes it).
// Until one is installed, a description that sets script fields is refused.
using DescriptionScriptFieldApplier = bool (*)(MonoBehaviour& behaviour, const std::string& jsonObject, std::string& error);
void SetDescriptionScriptFieldApplier(DescriptionScriptFieldApplier applier);

// Checks every member against the serialized fields of the behaviour's script
// class (the reason names the class and the fields it has), then applies them.
// False as for ApplyDescriptionFields.
bool ApplyDescriptionScriptFields(MonoBehaviour& behaviour, const std::string& jsonObject, std::string& member, std::string& reason);
