#pragma once
// CLocalAIPlayer_Network: the computer player's position score, a linear network without an
// activation: each neuron outputs the weighted sum of its inputs plus its last weight times the
// bias input. The brain's network has one layer of one neuron over 18 features (19 weights).

#include <vector>

class CLocalAIPlayer_Network {
public:
  // Weights start as uniform draws in [0, 1) from the current random state.
  CLocalAIPlayer_Network(int inputs, int outputs);

  int CountWeights() const;
  // Value i of the list goes to the i-th weight, layer by layer, neuron by neuron.
  void SetWeights(const std::vector<float>& weights);
  // The last layer's outputs; empty when the first neuron does not take inputs.size() inputs.
  void Evaluate(std::vector<float>& outputs, const std::vector<float>& inputs) const;

private:
  using Neuron = std::vector<float>;
  using Layer = std::vector<Neuron>;

  std::vector<Layer> m_layers;
  float m_biasInput = 1.0f;
};
