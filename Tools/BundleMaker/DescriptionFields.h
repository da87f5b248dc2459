#pragma once

#include <string>

class MonoBehaviour;
class Object;

// Field values a description gives an engine object: a JSON object whose
// members are the object's serialized field names.

// Checks every member against the fields of the object's type tree (so that a
// misspelt name never passes silently), then applies them through the
// object's own transfer routine: the JSON transfer reader runs the class's
// JSON-read entry (Runtime/BaseClasses/ObjectJsonTransfer.h), and a class
// without one is refused. False with the
// member's name in member (empty when the reason concerns the whole object)
// and the reason in reason.
bool ApplyDescriptionFields(Object& object, const std::string& jsonObject, std::string& member, std::string& reason);

// Field values of a script component's managed instance: the members are the
// serialized fields of its script class, which the managed JSON read (kind 9)
// sets.

// Checks every member against the serialized fields of the behaviour's script
// class (the reason names the class and the fields it has), then applies them.
// False as for ApplyDescriptionFields.
bool ApplyDescriptionScriptFields(MonoBehaviour& behaviour, const std::string& jsonObject, std::string& member, std::string& reason);
