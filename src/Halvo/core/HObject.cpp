/*
 * Gives the base object's do-nothing defaults; both constructors reserve 100 sound-table buckets.
 */
#include "Halvo/core/HObject.h"

CHObject::CHObject() : m_Sounds(100) {}

CHObject::CHObject(const std::string& name) : m_Sounds(100), m_Name(name) {}

CHObject::~CHObject() = default;

HRESULT CHObject::Init() { return S_OK; }

HRESULT CHObject::Update(float) { return S_OK; }
