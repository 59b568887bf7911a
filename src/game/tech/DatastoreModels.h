#pragma once
// The datastore's typed access to its records: the cached record of each persisted type, read
// from its stored text on first use and written back in the text form the build stores. Included
// where records other than the player's are read or written by type (tech/DatastoreHandler.h says
// how the datastore keeps them).

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tech/DatastoreHandler.h"
#include "tech/Serialization.h"
#include "tech/TechLibrary.h"
#include "tech/ZulKey.h"

template <class T>
class TypedDataModel final : public DataModel {
  public:
    explicit TypedDataModel(T v) : value(std::move(v)) {}
    const char* TypeName() const override { return T::kTypeName; }
    std::string ToStoredText() const override {
        return ZulKey::DatastoreSaveAsXml ? tech::SerializeXml(value) : tech::SerializeJson(value);
    }
    std::string ToXml() const override { return tech::SerializeXml(value); }

    T value;
};

template <class T>
T& DatastoreHandler::GetModel() {
    return ModelOf<T>()->value;
}

template <class T>
std::shared_ptr<T> DatastoreHandler::GetModelShared() {
    auto model = ModelOf<T>();
    return std::shared_ptr<T>(model, &model->value);
}

template <class T>
void DatastoreHandler::OverwriteModelToDisk(T newDataModel) {
    if (auto model = std::dynamic_pointer_cast<TypedDataModel<T>>(FindModel(T::kTypeName))) {
        model->value = std::move(newDataModel);
        SaveDataModelToDisk(model);
    }
}

template <class T>
void DatastoreHandler::_PrintModelFromCache() {
    if (auto model = std::dynamic_pointer_cast<TypedDataModel<T>>(FindModel(T::kTypeName)))
        TechLibrary::ConvertObjectToXmlString<T>(model->value, T::kTypeName, true);
}

template <class T>
std::shared_ptr<TypedDataModel<T>> DatastoreHandler::ModelOf() {
    if (auto model = std::dynamic_pointer_cast<TypedDataModel<T>>(FindModel(T::kTypeName))) return model;
    return LoadModel<T>();
}

template <class T>
std::shared_ptr<TypedDataModel<T>> DatastoreHandler::LoadModel() {
    const std::string name = T::kTypeName;
    Stopwatch watch = StartStopwatch();
    CountAccess(name, false);
    std::shared_ptr<TypedDataModel<T>> model;
    StoredText stored = ReadStoredText(name);
    if (stored.exists) {
        std::optional<T> parsed;
        if (stored.readOk) {
            std::string error;
            // A field of the wrong type costs that field, not the player's whole progress.
            std::vector<tech::FieldFallback> fallbacks;
            parsed = ZulKey::DatastoreSaveAsXml ? tech::DeserializeXml<T>(stored.text, &error, &fallbacks)
                                                : tech::DeserializeJson<T>(stored.text, &error, &fallbacks);
            if (!parsed)
                ReportUnparsable(name, stored.text, error);
            else if (!fallbacks.empty())
                ReportFieldFallbacks(name, stored.text, fallbacks);
        }
        if (parsed) {
            model = std::make_shared<TypedDataModel<T>>(std::move(*parsed));
        } else {
            model = std::make_shared<TypedDataModel<T>>(T{});
            if (OnFailedToDeserializeDB) OnFailedToDeserializeDB();
        }
    } else {
        model = std::make_shared<TypedDataModel<T>>(T{});
        if (ZulKey::IsDevMode) ProveStorable(*model);
    }
    PutInCache(model);
    StopStopwatch(watch, name, false);
    return model;
}
