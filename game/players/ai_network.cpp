/*
 * Scores a list of inputs by passing it through the layers in order, each layer's outputs serving
 * as the next one's inputs. Construction builds one layer with random weights, which can then be
 * overwritten from a flat list; evaluation only reads them.
 */
#include "game/players/ai_network.h"

#include "engine/foundation/random/random.h"

CLocalAIPlayer_Network::CLocalAIPlayer_Network(int inputs, int outputs) {
  Layer& layer = m_layers.emplace_back(static_cast<size_t>(outputs));
  // The inclusive bound adds the bias weight after the input weights.
  for (Neuron& neuron : layer)
    for (int k = 0; k <= inputs; ++k) neuron.push_back(xk_Random_Float(0.0f, 1.0f));
}

int CLocalAIPlayer_Network::CountWeights() const {
  int count = 0;
  for (const Layer& layer : m_layers)
    for (const Neuron& neuron : layer) count += static_cast<int>(neuron.size());
  return count;
}

// Surplus values are ignored, and weights beyond a short list keep their old value.
void CLocalAIPlayer_Network::SetWeights(const std::vector<float>& weights) {
  size_t next = 0;
  for (Layer& layer : m_layers)
    for (Neuron& neuron : layer)
      for (float& weight : neuron)
        if (next < weights.size()) weight = weights[next++];
}

void CLocalAIPlayer_Network::Evaluate(std::vector<float>& outputs, const std::vector<float>& inputs) const {
  // Outputs are cleared before the inputs are read, so the two must be different vectors.
  outputs.clear();
  if (m_layers.empty() || m_layers[0].empty() || m_layers[0][0].size() != inputs.size() + 1) return;
  // Every position a search tries is scored here: the layers between the first and the last
  // write into tables kept per thread, and the last into the caller's outputs.
  thread_local std::vector<float> between[2];
  const std::vector<float>* layerInputs = &inputs;
  for (size_t l = 0; l < m_layers.size(); ++l) {
    std::vector<float>& layerOutputs = l + 1 == m_layers.size() ? outputs : between[l % 2];
    layerOutputs.clear();
    for (const Neuron& neuron : m_layers[l]) {
      float sum = 0.0f;
      const size_t n = neuron.size() - 1;
      for (size_t k = 0; k < n && k < layerInputs->size(); ++k) sum += neuron[k] * (*layerInputs)[k];
      layerOutputs.push_back(sum + neuron[n] * m_biasInput);
    }
    layerInputs = &layerOutputs;
  }
}
